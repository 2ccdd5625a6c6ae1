#pragma once
// Entering an actor: an actor is an object that owns a strand, and its operations run there. A coroutine
// moves onto another executor only by running a child there (a bare post does not move it); these two helpers
// run `corps` on `strand` and give back its value or exception to the caller, on the caller's executor.

#include <memory>

#include "fondation/LienAnnulation.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

namespace Auralin {

// The caller's cancellation follows it inside, already asked or asked while it runs, so that waits in the
// actor honour it and the actor code reads the caller as cancelled.
template <typename T> asio::awaitable<T> entre(asio::any_io_executor strand, asio::awaitable<T> corps) {
    auto lien = std::make_shared<LienAnnulation>(strand);
    co_await relie(lien);
    co_return co_await executeEnfant(std::move(strand), std::move(corps), std::move(lien));
}

// An exchange that must not be cut in the middle: it runs to its end even when the caller is cancelled
// meanwhile, and the caller waits for it.
template <typename T> asio::awaitable<T> jusquauBout(asio::any_io_executor strand, asio::awaitable<T> corps) {
    co_return co_await executeEnfant(std::move(strand), std::move(corps), nullptr);
}

} // namespace Auralin
