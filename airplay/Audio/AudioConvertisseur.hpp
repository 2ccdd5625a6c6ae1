#pragma once
// Bridges the application's float audio (any accepted rate, mono or stereo) and the 44100 Hz stereo 16-bit
// audio every speaker takes, as a pull converter: its owner hands it a run of input frames, then asks for
// output into a buffer of its own until the converter says the input is used up; at the end of a stream it
// drains what the resampler still holds.

#include "airplay/Audio/ResultatAudio.hpp"
#include "airplay/Contrat/FormatEntree.hpp"
#include "plateforme/ConvertisseurPCM.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace AuralinAirPlay {

class AudioConvertisseur final : private AuralinPlateforme::SourceImages<float> {
public:
    struct Production {
        std::int64_t images = 0;
        // The input is used up (or, at the end of a stream, fully drained).
        bool epuise = false;
    };

    // Fails with audio: 1 or 2 channels, then a finite rate from 8000 to 192000 Hz.
    explicit AudioConvertisseur(const FormatEntree& format);

    const FormatEntree& format() const noexcept { return format_; }
    const float* entree() const noexcept { return entree_; }
    std::int64_t imagesRestantes() const noexcept { return imagesRestantes_; }
    bool finDeFlux() const noexcept { return finDeFlux_; }

    // The next run of input: `images` interleaved frames at `entree`, read in place. They must stay valid
    // until produis returns epuise.
    void donneEntree(const float* entree, std::int64_t images) noexcept;
    // No more input will come: the next produis calls drain the resampler.
    void termineFlux() noexcept;
    // Forgets the input, the end of stream and what the resampler holds.
    void reinitialise() noexcept;

    // Converts into `vers`, at most `capacite` stereo frames (0 ≤ capacite < 2^30). Any failure leaves the
    // converter reset and idle.
    ResultatAudio<Production> produis(std::int16_t* vers, std::int64_t capacite) noexcept;

private:
    AuralinPlateforme::ApportImages<float> fournis(std::size_t imagesDemandees) noexcept override;
    ErreurAirPlay echoue(std::string quoi) noexcept;

    FormatEntree format_;
    std::unique_ptr<AuralinPlateforme::ConvertisseurPCM> convertisseur_;
    const float* entree_ = nullptr;
    std::int64_t imagesRestantes_ = 0;
    bool finDeFlux_ = false;
};

} // namespace AuralinAirPlay
