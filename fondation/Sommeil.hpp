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
inline asio::awaitable<bool> dorsJusqua(Instant instant) {
    if (co_await estAnnulee()) co_return false;
    Minuterie minuterie(co_await asio::this_coro::executor, instant);
    auto [erreur] = co_await minuterie.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
    co_return !erreur;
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
