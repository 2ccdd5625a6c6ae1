#pragma once
// Sleeping inside a coroutine, on the continuous clock.


#include "fondation/Echeance.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/Tache.hpp"

#include <asio/bind_cancellation_slot.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace Auralin {

// Sleeps until `instant` (already past: no wait), or less when the coroutine is cancelled. True when the
// instant was reached; false when cancellation ended it, at once if it was already asked.
//
// With a timer the caller keeps (of the coroutine's context, with no wait pending), a loop that sleeps at every
// turn spares building a timer and registering it with its service each time: the pump's per-block path.
inline asio::awaitable<bool> dorsJusqua(Minuterie& minuterie, Instant instant) {
    // The state read here rather than through `estAnnulee()`: one coroutine frame, so one allocation, less.
    const auto annulation = co_await asio::this_coro::cancellation_state;
    if (annulation.cancelled() != asio::cancellation_type::none) co_return false;
    minuterie.expires_at(instant);
    auto [erreur] = co_await minuterie.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
    co_return !erreur;
}

inline asio::awaitable<bool> dorsJusqua(Instant instant) {
    Minuterie minuterie(co_await asio::this_coro::executor);
    co_return co_await dorsJusqua(minuterie, instant);
}

// Sleeps `duree` (zero or less: no wait; an enormous one: forever), or less when the coroutine is cancelled.
// True when the whole duration passed; false when cancellation ended it, at once if it was already asked.
inline asio::awaitable<bool> dors(Duree duree) { co_return co_await dorsJusqua(echeanceDans(duree)); }

// Sleeps `duree` whatever happens to the coroutine meanwhile.
inline asio::awaitable<void> dorsSansInterruption(Duree duree) {
    Minuterie minuterie(co_await asio::this_coro::executor, duree);
    co_await minuterie.async_wait(asio::bind_cancellation_slot(
        asio::cancellation_slot(), asio::experimental::as_tuple(asio::use_awaitable)));
}

} // namespace Auralin
