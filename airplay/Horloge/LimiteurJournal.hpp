#pragma once
// At most one log record per interval for one source of events, the first one always: a flood of network
// input must not grow the log without limit, and what was left out is counted and said with the next record.

#include "fondation/HorlogeContinue.hpp"

#include <optional>
#include <string>
#include <utility>

namespace AuralinAirPlay {

class LimiteurJournal {
public:
    explicit LimiteurJournal(Auralin::Duree intervalle) noexcept : intervalle_(intervalle) {}

    // Whether the event at `a` gets a record: then the number of events left out since the previous one.
    std::optional<int> autorise(Auralin::Instant a) noexcept {
        if (dernier_ && a - *dernier_ < intervalle_) {
            ++omis_;
            return std::nullopt;
        }
        dernier_ = a;
        return std::exchange(omis_, 0);
    }

    // The end of a record that follows left-out events: "" when there were none.
    static std::string suffixe(int omis) {
        return omis == 0 ? std::string() : " (" + std::to_string(omis) + " précédente(s) non journalisée(s))";
    }

private:
    Auralin::Duree intervalle_;
    std::optional<Auralin::Instant> dernier_;
    int omis_ = 0;
};

} // namespace AuralinAirPlay
