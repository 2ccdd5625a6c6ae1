/*
 * Maps formats to codec numbers, labels and raw values; the number conversions search the shared
 * list.
 */
#include "airplay/Decouverte/DecouverteFormatAudio.hpp"

#include <algorithm>
#include <iterator>

namespace AuralinAirPlay::FormatAudio {

// The position is the number: pcm gives 0, alac 1, aacLC 2, aacELD 3. Reordering the list would
// change them; a value outside it gives 4.
int codecRaop(DecouverteFormatAudio format) noexcept {
    return static_cast<int>(std::distance(tous.begin(), std::find(tous.begin(), tous.end(), format)));
}

std::string_view libelle(DecouverteFormatAudio format) noexcept {
    switch (format) {
    case DecouverteFormatAudio::pcm: return "PCM";
    case DecouverteFormatAudio::alac: return "ALAC";
    case DecouverteFormatAudio::aacLC: return "AAC-LC";
    case DecouverteFormatAudio::aacELD: return "AAC-ELD";
    }
    return "";
}

std::optional<DecouverteFormatAudio> depuisValeurBrute(std::int64_t valeur) noexcept {
    for (const auto format : tous)
        if (bit(format) == valeur) return format;
    return std::nullopt;
}

} // namespace AuralinAirPlay::FormatAudio
