#pragma once
// The application's main executor in the program: what it runs, it runs on the Qt thread, in Qt's event loop,
// one thing at a time, in the order it was handed over. Its execution context is a helper io_context on a
// thread of its own (`ContextePrincipalQt`), which hosts the timers and sockets that main-thread coroutines
// create; their completions come back here, so a coroutine on this executor always resumes on the Qt thread.
//
// A standard Asio executor: `asio::any_io_executor` holds it, and the state's code sees nothing else.
// `execute` never runs its function inline, from any thread.

#include "app/Panneau/RelaisQt.hpp"

#include <asio/execution.hpp>
#include <asio/io_context.hpp>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace Auralin {

class ExecuteurPrincipalQt {
public:
    ExecuteurPrincipalQt(std::shared_ptr<RelaisQt> relais, asio::io_context& auxiliaire) noexcept
        : relais_(std::move(relais)), auxiliaire_(&auxiliaire) {}

    // Runs `f` later on the Qt thread; once the executor's context is gone, `f` is destroyed here instead.
    template <typename Fonction> void execute(Fonction&& f) const {
        // Qt copies the functions it queues; Asio's handlers only move.
        auto partagee = std::make_shared<std::decay_t<Fonction>>(std::forward<Fonction>(f));
        std::function<void()> travail = [partagee] { (*partagee)(); };
        relais_->poste(travail);
    }

    asio::io_context& query(asio::execution::context_t) const noexcept { return *auxiliaire_; }
    static constexpr asio::execution::blocking_t query(asio::execution::blocking_t) noexcept {
        return asio::execution::blocking.never;
    }
    ExecuteurPrincipalQt require(asio::execution::blocking_t::never_t) const noexcept { return *this; }

    // Whether the caller runs on the Qt thread.
    bool running_in_this_thread() const noexcept { return relais_->surLeFilQt(); }

    friend bool operator==(const ExecuteurPrincipalQt& a, const ExecuteurPrincipalQt& b) noexcept {
        return a.relais_ == b.relais_;
    }
    friend bool operator!=(const ExecuteurPrincipalQt& a, const ExecuteurPrincipalQt& b) noexcept {
        return !(a == b);
    }

private:
    std::shared_ptr<RelaisQt> relais_;
    asio::io_context* auxiliaire_;
};

} // namespace Auralin
