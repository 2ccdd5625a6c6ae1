#pragma once
// One way back into an executor for threads that are not its own, and what it holds for that executor: the
// executor itself, work handed over that has not run yet, and at most one kept handler (a waiting coroutine)
// until it is resumed. The piece under `VoieRetour` and `Continuation`.
//
// A thread that hands work back may outlive the executor: a library's thread brings a reply or an event while
// the program quits, or a test ends, and tears the executor's context down. Work posted to a freed context, or
// a copy of its executor let go later, touches freed memory; work that a context being torn down refuses is
// destroyed at once on the thread that posts it, and a waiting coroutine goes there with everything it holds.
//
// So nothing of the executor's is left with the outside thread. Every entry is listed in a registry that the
// context owns (one of its services): the context's teardown empties every entry under the registry's lock,
// and lets go of what they held on the tearing-down thread, while the context's other parts still stand. A
// hand-over after that finds the entry empty and touches neither the executor nor what it held. Work handed
// over stays in its entry until it runs; what travels through the context's queues is only a note that the
// entry has work, harmless to destroy anywhere.

#include <asio/any_io_executor.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace Auralin {

// Work handed to an executor: run once there, or let go with its context.
class TravailRemis {
public:
    virtual ~TravailRemis() = default;
    virtual void execute() = 0;
};

class EntreeRetour final : public std::enable_shared_from_this<EntreeRetour> {
public:
    // On the executor's side, while its context stands (on the executor, or by its owner).
    static std::shared_ptr<EntreeRetour> ouvre(const asio::any_io_executor& executeur);
    // Any thread. A kept handler that was never resumed is let go here.
    ~EntreeRetour();
    EntreeRetour(const EntreeRetour&) = delete;
    EntreeRetour& operator=(const EntreeRetour&) = delete;

    // Any thread: `travail` runs on the executor after the work handed over before it. False once the
    // context is torn down: `travail` is then let go here.
    bool poste(std::unique_ptr<TravailRemis> travail);

    // On the executor: keeps `gestionnaire` until `libere`, and keeps the executor's work counted meanwhile,
    // as an outstanding Asio operation does. Once per entry.
    void retiens(std::unique_ptr<TravailRemis> gestionnaire);

    // Any thread: `prepare` gives the kept handler its values, under the entry's lock, and the handler runs on
    // the executor. False when it was not kept any more: the context's teardown took it.
    bool libere(const std::function<void(TravailRemis&)>& prepare);

private:
    struct Registre;
    struct Restes;
    class Service;

    explicit EntreeRetour(std::shared_ptr<Registre> registre) : registre_(std::move(registre)) {}
    void annonce(); // under the lock
    void executeUn();
    Restes vide();  // under the lock

    const std::shared_ptr<Registre> registre_;
    // Under the registry's lock; empty once the context is torn down.
    std::optional<asio::any_io_executor> executeur_;
    std::optional<asio::any_io_executor> travailCompte_;
    std::deque<std::unique_ptr<TravailRemis>> enAttente_;
    std::unique_ptr<TravailRemis> retenu_;
};

} // namespace Auralin
