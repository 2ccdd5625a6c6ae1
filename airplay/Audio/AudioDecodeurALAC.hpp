#pragma once
// The reverse of the ALAC encoder: one ALAC frame in, up to 352 frames of 16-bit stereo PCM out.

#include "airplay/Audio/AudioConfigurationALAC.hpp"
#include "plateforme/DecompresseurALAC.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace AuralinAirPlay {

class AudioDecodeurALAC final : private AuralinPlateforme::SourcePaquets {
public:
    // Fails with audio when the decoder cannot be made or refuses the configuration.
    explicit AudioDecodeurALAC(const AudioConfigurationALAC& configuration);

    // Decodes one frame into `vers`, which holds at least 352 interleaved stereo frames (1408 bytes);
    // returns the frames written. Fails with audio, the decoder staying usable.
    std::int64_t decode(OctetsVue trame, std::int16_t* vers);

private:
    AuralinPlateforme::ApportPaquet fournis() noexcept override;

    std::unique_ptr<AuralinPlateforme::DecompresseurALAC> decompresseur_;
    // The frame not yet given to the decoder.
    std::optional<OctetsVue> trame_;
};

} // namespace AuralinAirPlay
