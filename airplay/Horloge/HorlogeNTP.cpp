#include "airplay/Horloge/HorlogeNTP.hpp"

#include "airplay/Horloge/DivisionEntiere.hpp"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

namespace AuralinAirPlay {

namespace {

// Whole seconds of the era that starts on 2036-02-07T06:28:16Z, counted from the Unix epoch.
constexpr std::uint64_t debutEre1 = (std::uint64_t{1} << 32) - HorlogeNTP::decalageUnix;

// The NTP offset of a duration: its seconds and nanoseconds, both truncated toward zero and of one sign.
std::uint64_t decalageNTP(Auralin::Duree d) noexcept {
    const auto secondes = std::chrono::duration_cast<std::chrono::seconds>(d);
    const std::int64_t nanos = (d - secondes).count();
    const std::int64_t fraction = nanos * (std::int64_t{1} << 32) / nanosParSeconde;
    return (static_cast<std::uint64_t>(secondes.count()) << 32) + static_cast<std::uint64_t>(fraction);
}

// Whole seconds since the Unix epoch, reading seconds fields below the epoch as the 2036 era.
std::uint64_t secondesUnix(std::uint32_t secondes) noexcept {
    return secondes < HorlogeNTP::decalageUnix ? secondes + debutEre1 : secondes - HorlogeNTP::decalageUnix;
}

} // namespace

HorlogeNTP::HorlogeNTP(std::int64_t unixSecondes, std::int64_t nanosecondes) noexcept {
    const auto [report, nanos] = divisePlancher(nanosecondes, nanosParSeconde);
    const auto secondes = static_cast<std::uint32_t>(static_cast<std::uint64_t>(unixSecondes) +
                                                     static_cast<std::uint64_t>(report) + decalageUnix);
    const auto fraction = static_cast<std::uint64_t>(nanos) * (std::uint64_t{1} << 32) / nanosParSeconde;
    brut = (std::uint64_t{secondes} << 32) | fraction;
}

HorlogeNTP HorlogeNTP::systeme() noexcept {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return HorlogeNTP(std::int64_t{ts.tv_sec}, std::int64_t{ts.tv_nsec});
}

HorlogeNTP HorlogeNTP::decalee(Auralin::Duree d) const noexcept { return HorlogeNTP(brut + decalageNTP(d)); }

Auralin::Duree HorlogeNTP::ecart(HorlogeNTP depuis) const noexcept {
    const auto delta = static_cast<std::int64_t>(brut - depuis.brut);
    const std::int64_t secondes = delta >> 32; // arithmetic: floor seconds, then a positive fraction
    const auto fraction = static_cast<std::uint64_t>(delta) & 0xFFFF'FFFFu;
    const auto nanos = static_cast<std::int64_t>(fraction * nanosParSeconde >> 32);
    return std::chrono::seconds(secondes) + std::chrono::nanoseconds(nanos);
}

double HorlogeNTP::unixSecondes() const noexcept {
    return static_cast<double>(secondesUnix(secondes())) + static_cast<double>(fraction()) / 4294967296.0;
}

std::string HorlogeNTP::hex() const { return fmt::format("{:08x}.{:08x}", secondes(), fraction()); }

std::string HorlogeNTP::description() const {
    using namespace std::chrono;
    // Rounded to the nearest millisecond: a time read from whole milliseconds lands a hair below them.
    const auto millis = (std::uint64_t{fraction()} * 1000 + (std::uint64_t{1} << 31)) >> 32;
    const sys_time<milliseconds> instant{seconds(static_cast<std::int64_t>(secondesUnix(secondes()))) +
                                         milliseconds(millis)};
    const auto jour = floor<days>(instant);
    const year_month_day date{jour};
    const hh_mm_ss heure{instant - jour};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), heure.hours().count(),
                       heure.minutes().count(), heure.seconds().count(), heure.subseconds().count());
}

} // namespace AuralinAirPlay
