// The volume of one speaker and the playback commands, which run one at a time in the order they asked.

#include "airplay/Groupe/GroupeMoteur.hpp"
#include "airplay/Groupe/GroupeVolume.hpp"

#include "fondation/Acteur.hpp"
#include "fondation/Nombres.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace AuralinAirPlay {

namespace {

// Runs every operation at once and returns when all have ended; each handles its own failures.
asio::awaitable<void> ensemble(const asio::any_io_executor& executeur, std::vector<asio::awaitable<void>> operations) {
    std::vector<Auralin::Tache<>> taches;
    for (auto& operation : operations)
        taches.push_back(Auralin::lance(executeur, std::move(operation)));
    for (const auto& tache : taches)
        co_await tache.resultat();
}

// Pause and resume go on whatever one output answers: its own state stream reports a lost session.
asio::awaitable<void> sansEchec(asio::awaitable<void> operation) {
    try {
        co_await std::move(operation);
    } catch (const ErreurAirPlay&) {
    }
}

} // namespace

asio::awaitable<void> GroupeMoteur::regleVolume(double niveau, IdentifiantEnceinte id) {
    return Auralin::entre(strand_, regleVolumeSurSerie(niveau, std::move(id)));
}

asio::awaitable<void> GroupeMoteur::regleVolumeSurSerie(double niveau, IdentifiantEnceinte id) {
    GroupeVolume::decibels(niveau); // refuses a level that is not finite before anything is kept
    volumes_.insert_or_assign(id, std::clamp(niveau, 0.0, 1.0));
    const auto estAllumeeIci = [&] {
        const auto* present = membre(id);
        return present != nullptr && present->phase == Phase::allumee;
    };
    if (!estAllumeeIci()) co_return;
    // Another call may change the level during the awaits: pass again until the outputs hold the newest.
    for (;;) {
        const double cible = volumes_.at(id);
        const auto sortiesActuelles = membre(id)->sorties;
        for (const auto& sortie : sortiesActuelles)
            co_await sortie->regleVolume(cible);
        if (!estAllumeeIci()) co_return;
        if (volumes_.at(id) == cible) break;
    }
    if (const auto etat = etats_.find(id); etat != etats_.end() && etat->second.cas() == EtatEnceinte::Cas::allumee)
        publie(id, EtatEnceinte::allumee(volumes_.at(id)));
}

asio::awaitable<void> GroupeMoteur::demarre(FormatEntree format) {
    return Auralin::jusquauBout(strand_, demarreSurSerie(format));
}

asio::awaitable<void> GroupeMoteur::demarreSurSerie(FormatEntree format) {
    const bool frequenceAdmise = std::isfinite(format.frequence) && format.frequence >= frequenceMin &&
                                 format.frequence <= frequenceMax;
    if ((format.canaux != 1 && format.canaux != 2) || !frequenceAdmise)
        throw ErreurAirPlay::audio("format hors de portée : " + Auralin::texteEntier(format.canaux) + " canaux à " +
                                   Auralin::texteDouble(format.frequence) + " Hz (1 ou 2 canaux, de 8 à 192 kHz)");
    const auto tour = co_await tour_.prends();
    co_await arretePompe();

    auto pompe = std::make_unique<GroupePompe>(horloge_, producteurs_(format, encodage_, horloge_->rtpAEnvoyer()),
                                               producteurs_);
    for (const auto& sortie : distribution_)
        pompe->ajouteProducteur(sortie->encodage());

    pompe_ = std::move(pompe);
    format_ = format;
    compteurs_ = GroupeCompteursPompe{};
    compteurs_.format = format;
    const auto maintenant = Auralin::HorlogeContinue::now();
    debutEnvoi_ = maintenant;
    dernierJournal_ = maintenant;
    dernierReleve_ = {};
    tampon_->prepare(format.canaux);
    tampon_->jetteTout(enPause_); // a start made while paused keeps discarding until the resume
    // The task keeps the engine alive until it is stopped.
    tachePompe_ = Auralin::lance(executeur_, [moteur = shared_from_this()] {
        return Auralin::entre(moteur->strand_, moteur->pompeEnBoucle());
    });
}

asio::awaitable<void> GroupeMoteur::pause() { return Auralin::jusquauBout(strand_, pauseSurSerie()); }

asio::awaitable<void> GroupeMoteur::pauseSurSerie() {
    const auto tour = co_await tour_.prends();
    if (enPause_) co_return;
    enPause_ = true;
    tampon_->jetteTout(true);
    std::vector<asio::awaitable<void>> vidages;
    for (const auto& sortie : distribution_)
        vidages.push_back(sansEchec(sortie->vide()));
    co_await ensemble(executeur_, std::move(vidages));
}

asio::awaitable<void> GroupeMoteur::reprend() { return Auralin::jusquauBout(strand_, reprendSurSerie()); }

asio::awaitable<void> GroupeMoteur::reprendSurSerie() {
    const auto tour = co_await tour_.prends();
    if (!enPause_) co_return;
    // One at a time, over the distribution as it is after each await: outputs lit meanwhile are resumed too.
    std::unordered_set<const GroupeSortie*> faites;
    for (;;) {
        const auto suivante = std::ranges::find_if(distribution_, [&](const auto& s) { return !faites.contains(s.get()); });
        if (suivante == distribution_.end()) break;
        const auto sortie = *suivante;
        faites.insert(sortie.get());
        co_await sansEchec(sortie->reprend());
    }
    enPause_ = false;
    aCaler_ = true;
    tampon_->jetteTout(false);
    if (repriseAttendue_) repriseAttendue_->reprend(true);
}

asio::awaitable<void> GroupeMoteur::arrete() {
    tampon_->ferme(); // at once: the capture's writes stop before the turn comes
    return Auralin::jusquauBout(strand_, arreteSurSerie());
}

asio::awaitable<void> GroupeMoteur::arreteSurSerie() {
    const auto tour = co_await tour_.prends();
    tampon_->ferme(); // a start that held the turn meanwhile may have reopened it
    co_await arretePompe();
    std::unordered_set<IdentifiantEnceinte> ids;
    for (const auto& [id, membre] : membres_)
        ids.insert(id);
    for (const auto& [id, etat] : etats_)
        ids.insert(id);
    std::vector<asio::awaitable<void>> extinctions;
    for (const auto& id : ids)
        extinctions.push_back(Auralin::entre(strand_, eteinsSurSerie(id)));
    co_await ensemble(executeur_, std::move(extinctions));
    enPause_ = false;
    aCaler_ = false;
}

} // namespace AuralinAirPlay
