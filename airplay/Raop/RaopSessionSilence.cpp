// The session's own silence, paced on the group's clock: the primer after RECORD, and the cover under which
// volume changes are made.

#include "airplay/Raop/RaopSession.hpp"

#include "airplay/Audio/AudioProducteurBlocs.hpp"
#include "fondation/Sommeil.hpp"

#include <chrono>

namespace AuralinAirPlay {

using Auralin::HorlogeContinue;

namespace {

constexpr std::uint32_t imagesParBloc = 352;
// Four blocks' worth: the producer hands the first block back whatever its chunking.
constexpr std::int64_t imagesDeSilence = 4 * imagesParBloc;
constexpr auto avanceSilence = std::chrono::milliseconds(20);

// Blocks of `charge` from `horodatage` on, each at its own send instant, until cancelled; the timestamp of
// the first block not sent. Holds no reference to the session.
asio::awaitable<std::uint32_t> envoieSilence(std::shared_ptr<const HorlogeCommune> horloge,
                                             std::shared_ptr<RaopFluxAudio> flux, Octets charge,
                                             std::uint32_t aPartirDe, bool marqueur, bool exact) {
    const auto vivant = horloge->rtpAEnvoyer(HorlogeContinue::now() + avanceSilence);
    std::uint32_t horodatage = aPartirDe;
    if (!exact && static_cast<std::int32_t>(vivant - aPartirDe) > 0) horodatage = vivant;
    AudioBloc bloc{horodatage, std::move(charge), false};
    for (bool premier = true;; premier = false) {
        if (co_await Auralin::estAnnulee()) co_return horodatage;
        const auto instant = horloge->instantEnvoi(horodatage, HorlogeContinue::now());
        if (!co_await Auralin::dors(instant - HorlogeContinue::now())) co_return horodatage;
        bloc.horodatage = horodatage;
        flux->envoie(bloc, true, premier && marqueur);
        horodatage += imagesParBloc;
    }
}

} // namespace

const Octets& RaopSession::chargeDeSilence() {
    if (chargeSilence_) return *chargeSilence_;
    const auto encodage =
        reglages_.trames == RaopTrames::compressees ? AudioEncodage::alac : AudioEncodage::pcm;
    AudioProducteurBlocs producteur(FormatEntree{44100, 2}, encodage, 0);
    std::optional<Octets> premiere;
    auto garde = [&premiere](const AudioBloc& bloc) {
        if (!premiere) premiere = bloc.charge;
    };
    if (auto echec = producteur.encodeSilence(imagesDeSilence, garde)) throw *echec;
    if (!premiere) throw ErreurAirPlay::audio("bloc de silence impossible à produire");
    chargeSilence_ = std::move(premiere);
    return *chargeSilence_;
}

Auralin::Tache<std::uint32_t> RaopSession::lanceSilence(std::uint32_t aPartirDe, bool marqueur, bool exact) {
    const auto& charge = chargeDeSilence();
    return Auralin::lance(executeur_, envoieSilence(horloge_, flux_, charge, aPartirDe, marqueur, exact));
}

asio::awaitable<std::uint32_t> RaopSession::amorceEnSilence(std::uint32_t depart) {
    debute("amorce de silence");
    auto silence = lanceSilence(depart, reglages_.marqueur, true);
    co_await Auralin::dors(reglages_.dureeAmorce);
    silence.annule();
    const auto suivant = co_await silence.resultat();
    note(RaopEtape{etapes_.enCours, std::nullopt, etapes_.ecoule(), {}, {}});
    co_return suivant;
}

} // namespace AuralinAirPlay
