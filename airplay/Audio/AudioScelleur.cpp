#include "airplay/Audio/AudioScelleur.hpp"

namespace AuralinAirPlay {

EchecAudio AudioScelleur::scelle(const AudioBloc& bloc, bool debutDeFlux, AudioPaquet& paquet) {
    paquet.enTete = AudioEnTeteRTP{.marqueur = paquetsScelles_ == 0 || debutDeFlux,
                                   .numeroSequence = prochainNumeroSequence_,
                                   .horodatage = bloc.horodatage,
                                   .ssrc = ssrc_};
    paquet.compteurNonce = chiffreur_.compteur();
    paquet.octetsAudio = static_cast<std::int64_t>(bloc.charge.size());
    if (auto echec = chiffreur_.scelle(paquet.enTete, bloc.charge, paquet.donnee)) return echec;
    ++prochainNumeroSequence_;
    ++paquetsScelles_;
    return std::nullopt;
}

} // namespace AuralinAirPlay
