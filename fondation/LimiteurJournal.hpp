#pragma once
// At most one log record per interval for one source of events, the first one always: a flood of network
// input must not grow the log without limit, and what was left out is counted and said with the next record.

#include "fondation/HorlogeContinue.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Auralin {

class LimiteurJournal {
public:
    explicit LimiteurJournal(Duree intervalle) noexcept : intervalle_(intervalle) {}

    // Whether the event at `a` gets a record: then the number of events left out since the previous one.
    std::optional<std::int64_t> autorise(Instant a) noexcept {
        if (dernier_ && a - *dernier_ < intervalle_) {
            ++omis_;
            return std::nullopt;
        }
        dernier_ = a;
        return std::exchange(omis_, 0);
    }

    // The end of a record that follows left-out events: "" when there were none.
    static std::string suffixe(std::int64_t omis) {
        return omis == 0 ? std::string() : " (" + std::to_string(omis) + " précédente(s) non journalisée(s))";
    }

private:
    Duree intervalle_;
    std::optional<Instant> dernier_;
    std::int64_t omis_ = 0;
};

} // namespace Auralin
