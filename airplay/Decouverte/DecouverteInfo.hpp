#pragma once
// What the library keeps of a device's answer to "GET /info": each field read on its own from the decoded
// property list, left at its default when the key is missing or holds another type.

#include "airplay/Plist/ValeurPlist.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace AuralinAirPlay {

struct DecouverteInfo {
    std::optional<std::string> nom;
    std::optional<std::string> modele;
    std::optional<double> volumeInitialDecibels;
    // Numbers read as signed 64-bit values whose bits are kept unchanged.
    std::optional<std::uint64_t> statusFlags;
    std::optional<std::uint64_t> features;
    std::optional<std::uint64_t> masqueFormats;
    std::vector<std::int64_t> formatsEtendus;
    std::optional<std::string> ptpInfo;
    std::int64_t tailleCorps = 0;

    DecouverteInfo() = default;
    // Never fails: whatever the device wrote, the fields it did not write usably stay at their defaults.
    DecouverteInfo(const DictionnairePlist& plist, std::int64_t tailleCorps);

    friend bool operator==(const DecouverteInfo&, const DecouverteInfo&) = default;
    std::size_t hache() const noexcept;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::DecouverteInfo> {
    std::size_t operator()(const AuralinAirPlay::DecouverteInfo& info) const noexcept { return info.hache(); }
};
