#pragma once
// The payload encoding of a stream, with the two numbers an AirPlay 2 speaker is told about it.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace AuralinAirPlay {

enum class AudioEncodage : std::uint8_t { pcm, alac };

namespace Encodage {
inline constexpr std::array<AudioEncodage, 2> tous{AudioEncodage::pcm, AudioEncodage::alac};

constexpr std::string_view valeurBrute(AudioEncodage encodage) noexcept {
    return encodage == AudioEncodage::pcm ? "pcm" : "alac";
}
// Exactly "pcm" or "alac", case included.
constexpr std::optional<AudioEncodage> depuisValeurBrute(std::string_view texte) noexcept {
    for (const AudioEncodage encodage : tous)
        if (valeurBrute(encodage) == texte) return encodage;
    return std::nullopt;
}
// Sent as the stream's "audioFormat".
constexpr std::uint64_t masqueAudioFormat(AudioEncodage encodage) noexcept {
    return encodage == AudioEncodage::pcm ? 0x800 : 0x40000;
}
// Sent as the stream's "ct": the position in `tous`, counted from 1.
constexpr std::int64_t typeCompression(AudioEncodage encodage) noexcept {
    return static_cast<std::int64_t>(encodage) + 1;
}
} // namespace Encodage

} // namespace AuralinAirPlay

// Hashed as its raw value text.
template <> struct std::hash<AuralinAirPlay::AudioEncodage> {
    std::size_t operator()(AuralinAirPlay::AudioEncodage encodage) const noexcept {
        return std::hash<std::string_view>{}(AuralinAirPlay::Encodage::valeurBrute(encodage));
    }
};
