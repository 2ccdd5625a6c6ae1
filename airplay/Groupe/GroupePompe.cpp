#include "airplay/Groupe/GroupePompe.hpp"

#include "fondation/Sommeil.hpp"

#include <asio/execution/context.hpp>
#include <asio/query.hpp>
#include <asio/this_coro.hpp>

#include <algorithm>
#include <utility>

namespace AuralinAirPlay {

using Auralin::HorlogeContinue;

GroupePompe::GroupePompe(std::shared_ptr<const HorlogeCommune> horloge,
                         std::unique_ptr<AudioProducteurBlocs> producteur, AudioProducteurBlocs::Fabrique fabrique)
    : horloge_(std::move(horloge)), producteur_(std::move(producteur)), fabrique_(std::move(fabrique)) {}

std::vector<AudioEncodage> GroupePompe::encodages() const {
    std::vector<AudioEncodage> liste{producteur_->encodage()};
    for (const auto& autre : autres_)
        liste.push_back(autre->encodage());
    return liste;
}

void GroupePompe::ajouteProducteur(AudioEncodage encodage) {
    const auto produits = encodages();
    if (std::ranges::find(produits, encodage) != produits.end()) return;
    autres_.push_back(fabrique_(producteur_->format(), encodage, producteur_->prochainHorodatage()));
}

void GroupePompe::retireProducteur(AudioEncodage encodage) noexcept {
    std::erase_if(autres_, [encodage](const auto& autre) { return autre->encodage() == encodage; });
}

void GroupePompe::cale(Auralin::Duree marge) noexcept {
    attente_ = 0;
    const std::uint32_t horodatage = horloge_->rtpAEnvoyer(HorlogeContinue::now() + marge);
    producteur_->vide(horodatage);
    for (const auto& autre : autres_)
        autre->vide(horodatage);
}

template <typename Operation> EchecAudio GroupePompe::nourrit(Operation operation) noexcept {
    auto nourris = [&](AudioProducteurBlocs& producteur) {
        auto recois = [this, encodage = producteur.encodage()](const AudioBloc& bloc) {
            metEnAttente(encodage, bloc);
        };
        return operation(producteur, RecepteurBlocs(recois));
    };
    if (auto echec = nourris(*producteur_)) return echec; // no producer was fed: they stay in line
    for (auto autre = autres_.begin(); autre != autres_.end(); ++autre) {
        auto echec = nourris(**autre);
        if (!echec) continue;
        // The main producer moved on with this input and these did not: left as they are, their blocks would
        // carry earlier timestamps than the same audio in the other encodings, for the rest of the stream.
        for (; autre != autres_.end(); ++autre)
            (*autre)->vide(producteur_->prochainHorodatage());
        return echec;
    }
    return std::nullopt;
}

EchecAudio GroupePompe::charge(const float* source, std::int64_t images) noexcept {
    return nourrit([&](AudioProducteurBlocs& p, RecepteurBlocs recois) { return p.encode(source, images, recois); });
}

EchecAudio GroupePompe::chargeSilence(std::int64_t images) noexcept {
    return nourrit([&](AudioProducteurBlocs& p, RecepteurBlocs recois) { return p.encodeSilence(images, recois); });
}

EchecAudio GroupePompe::chargeFin() noexcept {
    return nourrit([](AudioProducteurBlocs& p, RecepteurBlocs recois) { return p.termine(recois); });
}

void GroupePompe::metEnAttente(AudioEncodage encodage, const AudioBloc& bloc) {
    if (attente_ == enAttente_.size()) {
        enAttente_.push_back({encodage, bloc});
    } else {
        auto& place = enAttente_[attente_];
        place.encodage = encodage;
        place.bloc.horodatage = bloc.horodatage;
        place.bloc.charge.assign(bloc.charge.begin(), bloc.charge.end());
        place.bloc.debutDeFlux = bloc.debutDeFlux;
    }
    ++attente_;
}

// An insertion sort: stable, allocation-free, and the list holds a few blocks per encoding.
void GroupePompe::trie() noexcept {
    const std::uint32_t origine = enAttente_[0].bloc.horodatage;
    for (std::size_t i = 0; i < attente_; ++i)
        enAttente_[i].cle = static_cast<std::int32_t>(enAttente_[i].bloc.horodatage - origine);
    for (std::size_t i = 1; i < attente_; ++i)
        for (std::size_t j = i; j > 0 && enAttente_[j - 1].cle > enAttente_[j].cle; --j)
            std::swap(enAttente_[j - 1], enAttente_[j]);
}

// Made again only if the pump is drained from another context, so that the timer waits on the caller's.
Auralin::Minuterie& GroupePompe::minuterie(const asio::any_io_executor& executeur) {
    const auto contexte = [](const asio::any_io_executor& e) { return &asio::query(e, asio::execution::context); };
    if (!minuterie_ || contexte(minuterie_->get_executor()) != contexte(executeur)) minuterie_.emplace(executeur);
    return *minuterie_;
}

asio::awaitable<void> GroupePompe::ecouleParEncodage(LivraisonParEncodage livraison) {
    if (!autres_.empty() && attente_ > 1) trie();
    // Producers added or removed during a wait change nothing here: only loading fills the list.
    const std::size_t nombre = attente_;
    const auto executeur = co_await asio::this_coro::executor;
    for (std::size_t i = 0; i < nombre; ++i) {
        const auto& bloc = enAttente_[i].bloc;
        const auto envoi = horloge_->instantEnvoi(bloc.horodatage, HorlogeContinue::now());
        const auto retard = HorlogeContinue::now() - envoi;
        if (retard < Auralin::Duree::zero()) {
            // Cut short by cancellation: the rest leaves at once, so that no block is lost.
            auto& attente = minuterie(executeur);
            co_await Auralin::dorsJusqua(attente, envoi);
        } else if (retard > retardNotable) {
            ++blocsEnRetard_;
            retardMax_ = std::max(retardMax_, retard);
        }
        livraison(enAttente_[i].encodage, bloc);
        ++blocsRemis_;
    }
    attente_ = 0;
}

asio::awaitable<void> GroupePompe::ecoule(Livraison livraison) {
    LivraisonParEncodage sansEncodage = [&livraison](AudioEncodage, const AudioBloc& bloc) { livraison(bloc); };
    co_await ecouleParEncodage(std::move(sansEncodage));
}

} // namespace AuralinAirPlay
