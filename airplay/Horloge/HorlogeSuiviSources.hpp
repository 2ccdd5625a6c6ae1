#pragma once
// The hosts a timing report follows, bounded against a flood of requests from many addresses: at most
// `sourcesMax` hosts have a row, and each host's request records are limited to one per `intervalleJournal`
// (its first request always written). Its owner calls it under the lock that guards the report.
//
// What a burst of one host's requests left out is said at the end of its interval, on the owner's executor,
// or when the host's row goes: the log then shows the whole count even when the flood stops.

#include "airplay/Horloge/HorlogeBilanTemps.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/LimiteurJournal.hpp"

#include <asio/any_io_executor.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace AuralinAirPlay {

class HorlogeSuiviSources {
public:
    // A group's speakers, with room to spare.
    static constexpr std::size_t sourcesMax = 64;
    // A host silent this long gives its row to a new host when the table is full; a speaker still asking
    // is never pushed out by a flood from other addresses.
    static constexpr Auralin::Duree oubliApres = std::chrono::minutes(1);
    static constexpr Auralin::Duree intervalleJournal = std::chrono::seconds(1);

    struct Demande {
        // The host's row, its count and latest time already updated; none when the table is full of hosts
        // still asking (the request is then counted in `horsSources`).
        HorlogeSourceTemps* source = nullptr;
        // Set when this request gets a record: how many records were left out before it.
        std::optional<std::int64_t> omis;
    };

    // Closing lines are written on `executeur`.
    explicit HorlogeSuiviSources(asio::any_io_executor executeur);

    // Counts one request of `hote`, in canonical form, received at `a`.
    Demande compte(HorlogeBilanTemps& bilan, const std::string& hote, Auralin::Instant a);

private:
    HorlogeSourceTemps* ligne(HorlogeBilanTemps& bilan, const std::string& hote, Auralin::Instant a);

    asio::any_io_executor executeur_;
    std::unordered_map<std::string, Auralin::LimiteurJournal> journaux_;
    Auralin::LimiteurJournal journalHorsSources_;
};

} // namespace AuralinAirPlay
