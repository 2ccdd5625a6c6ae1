/*
 * Reads whole numbers back out of the variant, without converting reals or truth values.
 */
#include "airplay/Plist/ValeurPlist.hpp"

namespace AuralinAirPlay {

std::optional<std::int64_t> ValeurPlist::entierSigne() const noexcept {
    if (const auto* v = si<std::int64_t>()) return *v;
    return std::nullopt;
}

std::optional<std::uint64_t> ValeurPlist::entierNonSigne() const noexcept {
    if (const auto* v = si<std::uint64_t>()) return *v;
    // Non-negative numbers up to INT64_MAX are held signed: 5 converts here, -1 gives none.
    if (const auto* v = si<std::int64_t>(); v && *v >= 0) return static_cast<std::uint64_t>(*v);
    return std::nullopt;
}

} // namespace AuralinAirPlay
