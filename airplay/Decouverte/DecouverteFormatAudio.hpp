#pragma once
// The four audio formats the library knows. The raw value is the format's bit number in the device
// information's format mask; the position in the list is its codec number in the AirPlay 1 TXT "cn".

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace AuralinAirPlay {

enum class DecouverteFormatAudio : std::uint8_t { pcm = 11, alac = 18, aacLC = 22, aacELD = 24 };

namespace FormatAudio {

inline constexpr std::array<DecouverteFormatAudio, 4> tous{DecouverteFormatAudio::pcm, DecouverteFormatAudio::alac,
                                                            DecouverteFormatAudio::aacLC,
                                                            DecouverteFormatAudio::aacELD};

constexpr int bit(DecouverteFormatAudio format) noexcept { return static_cast<int>(format); }
constexpr std::uint64_t masque(DecouverteFormatAudio format) noexcept { return std::uint64_t{1} << bit(format); }
int codecRaop(DecouverteFormatAudio format) noexcept;
// "PCM", "ALAC", "AAC-LC", "AAC-ELD".
std::string_view libelle(DecouverteFormatAudio format) noexcept;
// Exactly 11, 18, 22 and 24.
std::optional<DecouverteFormatAudio> depuisValeurBrute(std::int64_t valeur) noexcept;

} // namespace FormatAudio
} // namespace AuralinAirPlay
