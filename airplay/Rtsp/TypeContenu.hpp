#pragma once
// The Content-Type values the library sends.

#include <string_view>

namespace AuralinAirPlay::TypeContenu {

inline constexpr std::string_view plistBinaire = "application/x-apple-binary-plist";
inline constexpr std::string_view octets = "application/octet-stream";
inline constexpr std::string_view parametres = "text/parameters";

} // namespace AuralinAirPlay::TypeContenu
