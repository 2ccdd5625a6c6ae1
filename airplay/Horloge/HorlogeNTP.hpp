#pragma once
// A 64-bit NTP timestamp: 32 bits of seconds since 1900-01-01T00:00:00Z (wrapping into a new era on
// 2036-02-07T06:28:16Z) and 32 bits of binary fraction. Speakers align their clocks on it.

#include "fondation/HorlogeContinue.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace AuralinAirPlay {

struct HorlogeNTP {
    // Seconds from 1900-01-01 to 1970-01-01.
    static constexpr std::uint64_t decalageUnix = 2208988800;

    std::uint64_t brut = 0;

    constexpr HorlogeNTP() noexcept = default;
    constexpr explicit HorlogeNTP(std::uint64_t brut) noexcept : brut(brut) {}
    // Unix time; nanoseconds outside 0 … 999,999,999 are carried into the seconds.
    HorlogeNTP(std::int64_t unixSecondes, std::int64_t nanosecondes) noexcept;

    // The current wall-clock time.
    static HorlogeNTP systeme() noexcept;

    constexpr std::uint32_t secondes() const noexcept { return static_cast<std::uint32_t>(brut >> 32); }
    constexpr std::uint32_t fraction() const noexcept { return static_cast<std::uint32_t>(brut); }

    // This time moved by a duration (back when negative), wrapping across eras.
    HorlogeNTP decalee(Auralin::Duree d) const noexcept;
    // This time minus `depuis`, right across the 2036 wrap within ±2^31 s.
    Auralin::Duree ecart(HorlogeNTP depuis) const noexcept;

    // Seconds since 1970-01-01T00:00:00Z; seconds fields below the Unix epoch belong to the 2036 era.
    double unixSecondes() const noexcept;
    // "ssssssss.ffffffff" in lower-case hexadecimal.
    std::string hex() const;
    // ISO 8601 in UTC with milliseconds: "2026-12-13T17:07:12.345Z".
    std::string description() const;

    friend constexpr bool operator==(HorlogeNTP, HorlogeNTP) noexcept = default;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::HorlogeNTP> {
    std::size_t operator()(AuralinAirPlay::HorlogeNTP t) const noexcept { return std::hash<std::uint64_t>{}(t.brut); }
};
