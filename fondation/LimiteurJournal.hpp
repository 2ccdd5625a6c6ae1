#pragma once
// At most one log record per interval for one source of events, the first one always: a flood of network
// input must not grow the log without limit. What was left out is counted and said with the next record or,
// when the burst ends before one comes, by the owner's closing line (`Bilan`): at the end of the interval in
// which events were left out, and when the limiter goes (the session that owned it closed).

#include "fondation/HorlogeContinue.hpp"

#include <asio/any_io_executor.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Auralin {

class LimiteurJournal {
public:
    // Writes the closing line of a burst: `omis` events (at least one) were left out since the last record.
    using Bilan = std::function<void(std::int64_t omis)>;

    // `bilan` runs on `executeur` at the end of a burst's interval, or in the destructor.
    LimiteurJournal(Duree intervalle, asio::any_io_executor executeur, Bilan bilan);
    ~LimiteurJournal();
    LimiteurJournal(LimiteurJournal&&) noexcept = default;
    LimiteurJournal& operator=(LimiteurJournal&&) = delete;

    // Whether the event at `a` gets a record: then the number of events left out since the previous one.
    // From any thread.
    std::optional<std::int64_t> autorise(Instant a);

    // The end of a record that follows left-out events: "" when there were none.
    static std::string suffixe(std::int64_t omis);
    // The words of a closing line: "3 précédente(s) non journalisée(s)".
    static std::string texteOmis(std::int64_t omis);

private:
    struct Partage;
    std::shared_ptr<Partage> partage_;
};

} // namespace Auralin
