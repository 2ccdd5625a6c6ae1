#pragma once
// The cancellation link between a coroutine and the child coroutine it runs on another executor (or hands to
// a task handle): a signal that is emitted only on the child's own executor, because Asio's signals are not
// thread-safe, and a flag that remembers that cancellation was asked, because a signal emitted before the
// child connected its state would be lost.
//
// `enveloppe` is the start of every coroutine that the task helpers run: cancelled coroutines must not throw
// at each later co_await (Asio's default), every kind of cancellation is let through, and a cancellation
// asked for before the start is applied at once, so that it reads as cancelled from its first step.

#include <atomic>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

#include "fondation/Continuation.hpp"
#include "fondation/VoieRetour.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/cancellation_type.hpp>
#include <asio/co_spawn.hpp>
#include <asio/async_result.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace Auralin {

class LienAnnulation final : public std::enable_shared_from_this<LienAnnulation> {
public:
    // Made where the child's executor is known to stand: the link then reaches it from any thread.
    explicit LienAnnulation(const asio::any_io_executor& executeur) : versEnfant_(executeur) {}

    // Any thread: asks the child to stop. Idempotent; the request is permanent. A child whose context is torn
    // down is not reached.
    void annule() {
        demandee_.store(true);
        versEnfant_.poste([lien = shared_from_this()] {
            if (lien->demarre_) lien->signal_.emit(asio::cancellation_type::terminal);
        });
    }

    // Before the child starts: it will begin cancelled.
    void marqueAnnulee() noexcept { demandee_.store(true); }
    bool estDemandee() const noexcept { return demandee_.load(); }

    // The slot to bind to the child's completion handler.
    asio::cancellation_slot slot() noexcept { return signal_.slot(); }

    // The child's first step, on its own executor. Until then a request is only recorded: a signal emitted
    // before the child's cancellation state is in place would be lost, or would make Asio throw at its start.
    void demarre() {
        demarre_ = true;
        if (demandee_.load()) signal_.emit(asio::cancellation_type::terminal);
    }

private:
    VoieRetour versEnfant_;
    asio::cancellation_signal signal_;
    std::atomic<bool> demandee_{false};
    bool demarre_ = false; // touched only on the child's executor
};

// Forwards the running coroutine's cancellation to `lien` while it waits for the child, and passes on a
// cancellation that already happened. Call right before awaiting the child.
inline asio::awaitable<void> relie(std::shared_ptr<LienAnnulation> lien) {
    auto etat = co_await asio::this_coro::cancellation_state;
    if (etat.cancelled() != asio::cancellation_type::none) lien->marqueAnnulee();
    if (auto slot = etat.slot(); slot.is_connected())
        slot.assign([lien](asio::cancellation_type) { lien->annule(); });
}

// Where a child leaves its value. co_spawn's own way of passing it needs a default-constructible value, and
// GCC 12 warns about its default-constructed placeholder.
template <typename T> using Sortie = std::conditional_t<std::is_void_v<T>, std::monostate, std::optional<T>>;

// `lien` may be null: the child then ignores every cancellation from outside. `sortie` must outlive the
// child.
template <typename T>
asio::awaitable<void> enveloppe(asio::awaitable<T> corps, std::shared_ptr<LienAnnulation> lien,
                                Sortie<T>* sortie) {
    co_await asio::this_coro::throw_if_cancelled(false);
    co_await asio::this_coro::reset_cancellation_state(asio::enable_total_cancellation());
    if (lien) lien->demarre();
    if constexpr (std::is_void_v<T>)
        co_await std::move(corps);
    else
        sortie->emplace(co_await std::move(corps));
}

// Runs `corps` on `executeur` as a child of the calling coroutine, cancelled through `lien` (null: never),
// and gives back its value or exception on the caller's executor.
//
// The child's end comes back through a `Continuation`, not through co_spawn's own hand-over, which would
// reach the caller's executor from the child's thread even once the caller's context is gone. The child's
// value waits in a place of its own, not in the caller's frame: that frame goes with its context's teardown
// while the child may still run.
template <typename T>
asio::awaitable<T> executeEnfant(asio::any_io_executor executeur, asio::awaitable<T> corps,
                                 std::shared_ptr<LienAnnulation> lien) {
    const auto slot = lien ? lien->slot() : asio::cancellation_slot();
    auto sortie = std::make_shared<Sortie<T>>();
    auto enfant = enveloppe(std::move(corps), std::move(lien), sortie.get());
    auto lancement = [&](auto gestionnaire) {
        auto fin = [suite = Continuation<std::exception_ptr, Sortie<T>>(std::move(gestionnaire)),
                    sortie](std::exception_ptr echec) mutable { suite.reprends(echec, std::move(*sortie)); };
        asio::co_spawn(executeur, std::move(enfant), asio::bind_cancellation_slot(slot, std::move(fin)));
    };
    // Named: gcc 12 destroys some temporaries of a co_await twice.
    auto valeur = co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr, Sortie<T>)>(
        lancement, asio::use_awaitable);
    if constexpr (!std::is_void_v<T>) co_return std::move(*valeur);
}

} // namespace Auralin
