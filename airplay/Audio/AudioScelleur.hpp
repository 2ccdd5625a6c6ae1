#pragma once
// The packetiser of one AirPlay 2 audio stream: one block in, one sealed packet out, numbered from the
// caller's first sequence number (wrapping at 65536) while the nonce counter starts at 0. The marker is set
// on the packetiser's first packet and on every block that starts a stream.

#include "airplay/Audio/AudioBloc.hpp"
#include "airplay/Audio/AudioChiffreurPaquets.hpp"
#include "airplay/Audio/AudioPaquet.hpp"

#include <cstdint>

namespace AuralinAirPlay {

class AudioScelleur {
public:
    AudioScelleur(std::uint32_t ssrc, std::uint16_t premierNumeroSequence)
        : ssrc_(ssrc), prochainNumeroSequence_(premierNumeroSequence) {}

    // Fills `paquet` (its buffer is reused) or fails with the sealer's error; then neither the sequence
    // number nor the count moves.
    EchecAudio scelle(const AudioBloc& bloc, AudioPaquet& paquet) { return scelle(bloc, bloc.debutDeFlux, paquet); }
    // The same with the block's start-of-stream flag replaced by `debutDeFlux`.
    EchecAudio scelle(const AudioBloc& bloc, bool debutDeFlux, AudioPaquet& paquet);

    std::uint32_t ssrc() const noexcept { return ssrc_; }
    std::uint16_t prochainNumeroSequence() const noexcept { return prochainNumeroSequence_; }
    std::int64_t paquetsScelles() const noexcept { return paquetsScelles_; }
    const Octets& cle() const noexcept { return chiffreur_.cle(); }
    std::uint64_t prochainCompteurNonce() const noexcept { return chiffreur_.compteur(); }

private:
    std::uint32_t ssrc_;
    std::uint16_t prochainNumeroSequence_;
    std::int64_t paquetsScelles_ = 0;
    AudioChiffreurPaquets chiffreur_;
};

} // namespace AuralinAirPlay
