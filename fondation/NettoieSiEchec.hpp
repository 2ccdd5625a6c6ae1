#pragma once
// Undoing what a failed operation leaves behind, when the undoing is itself awaited: a coroutine cannot
// co_await inside a catch block, so the exception is kept, the clean-up awaited, and the same exception
// thrown again.

#include <concepts>
#include <exception>

#include <asio/awaitable.hpp>

namespace Auralin {

// Awaits `operation` and gives its value; when it throws, awaits `nettoyage()`, then throws the operation's
// exception again.
template <typename T, std::invocable Nettoyage>
asio::awaitable<T> nettoieSiEchec(asio::awaitable<T> operation, Nettoyage nettoyage) {
    std::exception_ptr echec;
    try {
        co_return co_await std::move(operation);
    } catch (...) {
        echec = std::current_exception();
    }
    co_await nettoyage();
    std::rethrow_exception(echec);
}

} // namespace Auralin
