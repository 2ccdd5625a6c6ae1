#pragma once
// The `ErreurEnEcoute` a tracker's operation fails with, none when it succeeds.

#include "app/EnEcoute/ErreurEnEcoute.hpp"

#include <asio/awaitable.hpp>

#include <optional>

namespace AuralinTests {

template <typename T> asio::awaitable<std::optional<Auralin::ErreurEnEcoute>> echecEnEcoute(asio::awaitable<T> operation) {
    try {
        co_await std::move(operation);
    } catch (const Auralin::ErreurEnEcoute& erreur) {
        co_return erreur;
    }
    co_return std::nullopt;
}

} // namespace AuralinTests
