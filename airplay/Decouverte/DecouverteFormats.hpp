#pragma once
// The audio formats a device announces, from up to three sources: the device information's format mask
// and extended list (merged, and preferred whenever either says something), else the AirPlay 1 TXT codec
// list.

#include "airplay/Decouverte/DecouverteFormatAudio.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace AuralinAirPlay {

struct DecouverteFormats {
    enum class Source : std::uint8_t { info, raop, aucune };

    std::optional<std::uint64_t> masqueInfo;
    std::vector<std::int64_t> bitsEtendusInfo;
    std::vector<std::int64_t> codecsRaop;

    Source source() const noexcept;
    // In the order pcm, alac, aacLC, aacELD.
    std::vector<DecouverteFormatAudio> retenus() const;
    bool accepte(DecouverteFormatAudio format) const;

    friend bool operator==(const DecouverteFormats&, const DecouverteFormats&) = default;
    std::size_t hache() const noexcept;
};

// "info", "raop", "aucune"; reading accepts exactly these texts.
std::string_view valeurBrute(DecouverteFormats::Source source) noexcept;
std::optional<DecouverteFormats::Source> sourceDepuisValeurBrute(std::string_view texte) noexcept;

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::DecouverteFormats> {
    std::size_t operator()(const AuralinAirPlay::DecouverteFormats& formats) const noexcept {
        return formats.hache();
    }
};
