#pragma once
// A RIFF/WAVE file of 16-bit integer PCM, mono or stereo, read whole into memory: its input format and its
// interleaved samples, which it also gives as the floats the sending contract takes. Meant for short files.

#include "airplay/Commun/Octets.hpp"
#include "airplay/Contrat/FormatEntree.hpp"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace AuralinAirPlay {

class AudioFichierWAV {
public:
    // Every failure is audio, with a text that says what was found.
    static AudioFichierWAV depuisDonnee(OctetsVue donnee);
    static AudioFichierWAV contenuDe(const std::filesystem::path& fichier);

    // The rate as read (any value above 0, not checked against what the sender accepts); 1 or 2 channels.
    const FormatEntree& format() const noexcept { return format_; }
    // Interleaved in the file's channel order; always a whole number of frames.
    const std::vector<std::int16_t>& echantillons() const noexcept { return echantillons_; }
    std::int64_t images() const noexcept;
    // In seconds.
    double duree() const noexcept;
    // Each sample divided by 32768: -32768 gives -1, 32767 gives 32767/32768.
    std::vector<float> flottants() const;

private:
    AudioFichierWAV(FormatEntree format, std::vector<std::int16_t> echantillons)
        : format_(format), echantillons_(std::move(echantillons)) {}

    FormatEntree format_;
    std::vector<std::int16_t> echantillons_;
};

} // namespace AuralinAirPlay
