#pragma once
// Small text rules shared by the RTSP message types and their reader.

#include <cstdint>
#include <optional>
#include <string_view>

namespace AuralinAirPlay::TexteRTSP {

// Without leading and trailing blanks and tabs.
std::string_view sansBlancs(std::string_view texte) noexcept;

// A decimal integer with an optional "+" or "-" sign and nothing else; none when it does not fit.
std::optional<std::int64_t> entier(std::string_view texte) noexcept;

} // namespace AuralinAirPlay::TexteRTSP
