#pragma once
// Running the coroutine of a test to its end on an io_context whose other work (receive loops, servers) may
// never end by itself.

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/Tache.hpp"
#include "tests/commun/CoroutineEssai.hpp"

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <ostream>

namespace AuralinAirPlay {
inline std::ostream& operator<<(std::ostream& sortie, const ErreurAirPlay& erreur) {
    return sortie << erreur.code() << " (" << erreur.description() << " "
                  << erreur.detailTechnique().value_or("") << ")";
}
} // namespace AuralinAirPlay

// GCC 12 mishandles a co_await inside the condition that the EXPECT macros build: await into a variable
// first.
namespace AuralinTests {

// Runs the context until `corps` ends; an exception that escapes it fails the test.
inline void execute(asio::io_context& io, asio::awaitable<void> corps) {
    AuralinTests::CoroutineEssai essai(io.get_executor(), std::move(corps));
    io.restart();
    while (!essai.finie() && io.run_one() > 0) {
    }
}

// The ErreurAirPlay an operation fails with, none when it succeeds.
template <typename T> asio::awaitable<std::optional<AuralinAirPlay::ErreurAirPlay>> echecDe(asio::awaitable<T> operation) {
    try {
        co_await std::move(operation);
    } catch (const AuralinAirPlay::ErreurAirPlay& erreur) {
        co_return erreur;
    }
    co_return std::nullopt;
}

} // namespace AuralinTests
