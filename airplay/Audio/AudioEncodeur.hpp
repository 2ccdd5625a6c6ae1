#pragma once
// Float frames in, sealed AirPlay 2 packets out, in one step: a block producer whose every block is sealed
// by a packetiser with its own fresh key. Each block becomes exactly one packet, in block order, with the
// next sequence number and nonce counter; `vide` empties only the producer, so numbering goes on and the
// next packet carries the marker of a new stream.
//
// The packet handler is called synchronously and not kept; it gets a packet that is valid during the call
// only and returns EchecAudio or nothing; it must not throw. A failure of the producer, of the sealing or of
// the handler stops the call and empties the producer; a packet handed to a failing handler has used its
// sequence number and nonce counter, a failed seal has used neither.

#include "airplay/Audio/AudioProducteurBlocs.hpp"
#include "airplay/Audio/AudioScelleur.hpp"

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>

namespace AuralinAirPlay {

template <typename F>
concept RecepteurPaquets = std::is_invocable_r_v<EchecAudio, F&, const AudioPaquet&> ||
    std::is_invocable_r_v<void, F&, const AudioPaquet&>;

class AudioEncodeur {
public:
    // Fails with the producer's failure.
    AudioEncodeur(const FormatEntree& format, AudioEncodage encodage, std::uint32_t ssrc,
                  std::uint16_t premierNumeroSequence, std::uint32_t premierHorodatage);

    // Nothing happens for a count below 1.
    template <RecepteurPaquets F>
    [[nodiscard]] EchecAudio encode(const float* entree, std::int64_t images, F&& recois) noexcept {
        return producteur_.encode(entree, images,
                                  [&](const AudioBloc& bloc) { return remets(bloc, recois); });
    }
    template <RecepteurPaquets F>
    [[nodiscard]] EchecAudio encodeSilence(std::int64_t images, F&& recois) noexcept {
        return producteur_.encodeSilence(images, [&](const AudioBloc& bloc) { return remets(bloc, recois); });
    }
    template <RecepteurPaquets F> [[nodiscard]] EchecAudio termine(F&& recois) noexcept {
        return producteur_.termine([&](const AudioBloc& bloc) { return remets(bloc, recois); });
    }
    void vide(std::optional<std::uint32_t> prochainHorodatage = std::nullopt) noexcept {
        producteur_.vide(prochainHorodatage);
    }

    const FormatEntree& format() const noexcept { return producteur_.format(); }
    AudioEncodage encodage() const noexcept { return producteur_.encodage(); }
    std::uint32_t prochainHorodatage() const noexcept { return producteur_.prochainHorodatage(); }
    std::int64_t imagesConverties() const noexcept { return producteur_.imagesConverties(); }
    std::optional<AudioConfigurationALAC> configurationALAC() const {
        return producteur_.configurationALAC();
    }
    std::uint32_t ssrc() const noexcept { return scelleur_.ssrc(); }
    const Octets& cle() const noexcept { return scelleur_.cle(); }
    std::uint16_t prochainNumeroSequence() const noexcept { return scelleur_.prochainNumeroSequence(); }
    std::uint64_t prochainCompteurNonce() const noexcept { return scelleur_.prochainCompteurNonce(); }
    std::int64_t paquetsProduits() const noexcept { return scelleur_.paquetsScelles(); }

private:
    template <typename F> EchecAudio remets(const AudioBloc& bloc, F& recois) noexcept {
        if (auto echec = scelleur_.scelle(bloc, paquet_)) return echec;
        if constexpr (std::is_void_v<std::invoke_result_t<F&, const AudioPaquet&>>) {
            std::invoke(recois, std::as_const(paquet_));
            return std::nullopt;
        } else {
            return std::invoke(recois, std::as_const(paquet_));
        }
    }

    AudioProducteurBlocs producteur_;
    AudioScelleur scelleur_;
    // Reused for every packet, so that sealing allocates nothing once the first packet is made.
    AudioPaquet paquet_;
};

} // namespace AuralinAirPlay
