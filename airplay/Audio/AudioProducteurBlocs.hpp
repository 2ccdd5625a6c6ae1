#pragma once
// Turns the application's float audio, at any accepted rate and channel count, into AudioBlocs: 352 frames of
// 44100 Hz stereo, as PCM or one ALAC frame, stamped with their RTP timestamp. It chains the converter, an
// accumulation buffer that cuts the converted stream into blocks, and the ALAC encoder, and hands each block
// to the caller as soon as it is whole.
//
// On the audio path: every buffer is made at creation, so producing blocks allocates nothing, and failures
// come back as values. One owner, one call at a time.

#include "airplay/Audio/AudioBloc.hpp"
#include "airplay/Audio/AudioConfigurationALAC.hpp"
#include "airplay/Audio/AudioConvertisseur.hpp"
#include "airplay/Audio/AudioEncodage.hpp"
#include "airplay/Audio/AudioEncodeurALAC.hpp"
#include "airplay/Audio/RecepteurBlocs.hpp"
#include "airplay/Audio/ResultatAudio.hpp"
#include "airplay/Contrat/FormatEntree.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace AuralinAirPlay {

class AudioProducteurBlocs {
public:
    // Makes a group's producers; what a group uses unless its owner gives another.
    using Fabrique =
        std::function<std::unique_ptr<AudioProducteurBlocs>(const FormatEntree&, AudioEncodage, std::uint32_t)>;
    static std::unique_ptr<AudioProducteurBlocs> cree(const FormatEntree& format, AudioEncodage encodage,
                                                      std::uint32_t premierHorodatage);

    // Fails with the converter's or the encoder's failure.
    AudioProducteurBlocs(const FormatEntree& format, AudioEncodage encodage, std::uint32_t premierHorodatage);
    virtual ~AudioProducteurBlocs() = default;
    AudioProducteurBlocs(const AudioProducteurBlocs&) = delete;
    AudioProducteurBlocs& operator=(const AudioProducteurBlocs&) = delete;

    const FormatEntree& format() const noexcept { return convertisseur_.format(); }
    AudioEncodage encodage() const noexcept { return encodage_; }
    std::uint32_t prochainHorodatage() const noexcept { return prochainHorodatage_; }
    // Frames at 44100 Hz the converter produced since creation, padding excluded.
    std::int64_t imagesConverties() const noexcept { return imagesConverties_; }
    // Blocks made since creation, including one whose hand-over failed.
    std::int64_t blocsProduits() const noexcept { return blocsProduits_; }
    // The encoder's configuration for ALAC; none for PCM.
    std::optional<AudioConfigurationALAC> configurationALAC() const;

    // Converts `images` interleaved frames of `format().canaux` floats and hands over every block completed,
    // in timestamp order, before returning. The block handed over is valid during the call only.
    // A failure (converter, encoder or receiver) empties the producer as `vide()` does and is returned.
    [[nodiscard]] virtual EchecAudio encode(const float* entree, std::int64_t images, RecepteurBlocs recois) noexcept;
    // The same for `images` frames of silence, which go through the converter like any input so that the
    // stream's timing and the resampler's state stay continuous across a gap.
    [[nodiscard]] virtual EchecAudio encodeSilence(std::int64_t images, RecepteurBlocs recois) noexcept;
    // Drains the converter and hands over the last block, padded with zeros. The stream goes on: a later
    // encode continues it unless `vide` is called.
    [[nodiscard]] virtual EchecAudio termine(RecepteurBlocs recois) noexcept;
    // Forgets everything pending and starts a new stream, at a new timestamp when one is given.
    void vide(std::optional<std::uint32_t> prochainHorodatage = std::nullopt) noexcept;

private:
    // Converts what the converter was given, handing over each whole block.
    EchecAudio convertis(const RecepteurBlocs& recois) noexcept;
    // Makes the block of the 352 frames at `position` of the accumulation buffer and hands it over.
    EchecAudio remetBloc(std::int64_t position, const RecepteurBlocs& recois) noexcept;
    EchecAudio echoue(ErreurAirPlay echec) noexcept;

    AudioEncodage encodage_;
    std::uint32_t prochainHorodatage_;
    std::int64_t imagesConverties_ = 0;
    std::int64_t blocsProduits_ = 0;
    AudioConvertisseur convertisseur_;
    // Present for ALAC only.
    std::unique_ptr<AudioEncodeurALAC> encodeur_;
    // Eight blocks of interleaved stereo 16-bit frames; fewer than 352 wait there between calls, from its start.
    std::vector<std::int16_t> accumulation_;
    std::int64_t imagesAccumulees_ = 0;
    std::vector<float> silence_;
    bool debutAPoser_ = true;
    // Reused for every block, its payload sized once for the largest.
    AudioBloc bloc_;
};

} // namespace AuralinAirPlay
