// The session's own silence: while no music flows (the starting volume at the opening, the give-back of the
// volume at the close), the speaker must play for its volume to be read and applied, so the session sends
// it silent blocks on the group's clock, from a task of their own beside the session.

#include "airplay/Audio/AudioProducteurBlocs.hpp"
#include "airplay/Session/SessionEnceinte.hpp"
#include "fondation/Sommeil.hpp"
#include "fondation/Tache.hpp"

namespace AuralinAirPlay {

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t imagesParBloc = 352;
// Four blocks' worth, so that the producer hands over at least one whole block.
constexpr std::int64_t imagesAProduire = 4 * imagesParBloc;
// The first block leaves a little ahead of the group's own pace.
constexpr Auralin::Duree avance = 20ms;

asio::awaitable<std::uint32_t> envoieSilence(std::shared_ptr<const HorlogeCommune> horloge,
                                             SessionFluxAudio& flux, Octets charge, std::uint32_t depart,
                                             bool marqueur) {
    AudioBloc bloc{horloge->rtpAEnvoyer(Auralin::HorlogeContinue::now() + avance), std::move(charge),
                   marqueur};
    // Never before `depart`, never behind the clock; the difference wraps with the timestamps.
    if (static_cast<std::int32_t>(bloc.horodatage - depart) <= 0) bloc.horodatage = depart;
    if (co_await Auralin::estAnnulee()) co_return bloc.horodatage;
    co_await Auralin::dorsJusqua(horloge->instantEnvoi(bloc.horodatage));
    for (;;) {
        if (co_await Auralin::estAnnulee()) co_return bloc.horodatage;
        // A failed send is counted and logged by the stream; the silence goes on.
        flux.envoie(bloc, true);
        bloc.horodatage += imagesParBloc;
        if (co_await Auralin::estAnnulee()) co_return bloc.horodatage;
        bloc.debutDeFlux = false;
        co_await Auralin::dorsJusqua(horloge->instantEnvoi(bloc.horodatage));
    }
}

} // namespace

const Octets& SessionEnceinte::chargeDeSilence() {
    if (chargeSilence_) return *chargeSilence_;
    AudioProducteurBlocs producteur(FormatEntree{44100, 2}, reglages_.encodage, 0);
    std::optional<Octets> premiere;
    const auto echec = producteur.encodeSilence(imagesAProduire, [&](const AudioBloc& bloc) {
        if (!premiere) premiere = bloc.charge;
    });
    if (echec) throw *echec;
    if (!premiere) throw ErreurAirPlay::audio("bloc de silence impossible à produire");
    chargeSilence_ = std::move(premiere);
    return *chargeSilence_;
}

Auralin::Tache<std::uint32_t> SessionEnceinte::lanceSilence(std::uint32_t depart, bool marqueur) {
    auto charge = chargeDeSilence();
    // The owner cancels the sender and awaits it before the stream can go: the reference stays valid.
    return Auralin::lance(Auralin::nouvelleSerie(strand_),
                          envoieSilence(horloge_, *flux_, std::move(charge), depart, marqueur));
}

} // namespace AuralinAirPlay
