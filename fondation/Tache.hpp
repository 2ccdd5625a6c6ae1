#pragma once
// Long-lived coroutines and their handles.
//
// `lance(executeur, corps)` starts `corps` at once on a strand (the executor itself when it is already a
// strand, else a new strand on it) and gives a `Tache`: `annule()` from any thread, `co_await resultat()`
// for its value or its exception, as many times and by as many waiters as needed.
//
// Cancellation is sticky, as in Swift: once asked, the task reads as cancelled at every later check
// (`co_await estAnnulee()` inside, `estAnnulee()` on the handle), waits that honour cancellation end at once,
// and nothing is thrown by itself: a cancelled coroutine goes on running until it looks and returns. Inside a
// task, Asio's throw-on-co_await after cancellation is off and every kind of cancellation gets through.
//
// The helpers that go with it, one per need, are listed in fondation/LISEZMOI.md.

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "fondation/Continuation.hpp"
#include "fondation/LienAnnulation.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace Auralin {

// Inside a coroutine: whether its task (or the caller it was entered from) has been cancelled. Never resets.
inline asio::awaitable<bool> estAnnulee() {
    co_return (co_await asio::this_coro::cancellation_state).cancelled() != asio::cancellation_type::none;
}

// The executor of type `Cible` behind a type-erased one, or null. Asio 1.22's `target<T>()` casts without
// checking the type, so the check is ours.
template <typename Cible> const Cible* executeurDeType(const asio::any_io_executor& executeur) {
    return executeur.target_type() == typeid(Cible) ? executeur.target<Cible>() : nullptr;
}

// A new strand on the io_context behind `executeur`, made over the context's own executor (never a strand of
// a strand, never of the type-erased executor), for an actor or a task of its own.
inline asio::any_io_executor nouvelleSerie(const asio::any_io_executor& executeur) {
    using Brut = asio::io_context::executor_type;
    if (const auto* brut = executeurDeType<Brut>(executeur)) return asio::make_strand(*brut);
    if (const auto* serie = executeurDeType<asio::strand<Brut>>(executeur))
        return asio::make_strand(serie->get_inner_executor());
    return asio::make_strand(executeur);
}

// The executor a task runs on: serial, so that its cancellation signal is emitted where the task runs.
inline asio::any_io_executor executeurSerie(const asio::any_io_executor& executeur) {
    if (executeurDeType<asio::strand<asio::io_context::executor_type>>(executeur) != nullptr)
        return executeur;
    return nouvelleSerie(executeur);
}

template <typename T = void> class Tache {
    using Valeur = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct Etat {
        explicit Etat(asio::any_io_executor executeur)
            : lien(std::make_shared<LienAnnulation>(std::move(executeur))) {}

        void termine(std::variant<Valeur, std::exception_ptr> fin) {
            std::vector<Continuation<>> attentes;
            {
                std::lock_guard verrou(garde);
                resultat = std::move(fin);
                attentes.swap(enAttente);
            }
            for (auto& attente : attentes)
                attente.reprends();
        }

        // A copy: several may wait for the same task.
        std::variant<Valeur, std::exception_ptr> issue() {
            std::lock_guard verrou(garde);
            return *resultat;
        }

        std::shared_ptr<LienAnnulation> lien;
        Sortie<T> sortie; // written by the task, read by its completion, both on its strand
        std::mutex garde;
        std::optional<std::variant<Valeur, std::exception_ptr>> resultat;
        std::vector<Continuation<>> enAttente;
    };

    // The co_spawn completion: stores the outcome and wakes the waiters.
    struct Fin {
        std::shared_ptr<Etat> etat;
        void operator()(std::exception_ptr e) {
            if (e)
                etat->termine(std::move(e));
            else if constexpr (std::is_void_v<T>)
                etat->termine(Valeur{});
            else
                etat->termine(std::move(*etat->sortie));
        }
    };

    // Registers a waiter, or resumes it at once when the task is over.
    struct Inscription {
        std::shared_ptr<Etat> etat;
        template <typename Gestionnaire> void operator()(Gestionnaire gestionnaire) const {
            Continuation<> suite(std::move(gestionnaire));
            {
                std::lock_guard verrou(etat->garde);
                if (!etat->resultat) {
                    etat->enAttente.push_back(std::move(suite));
                    return;
                }
            }
            suite.reprends();
        }
    };

public:
    // An empty handle: valide() is false; no other operation may be called on it.
    Tache() = default;

    bool valide() const noexcept { return etat_ != nullptr; }

    // Any thread, any number of times. The task sees it at its next check or in its current wait.
    void annule() const { etat_->lien->annule(); }

    bool estAnnulee() const noexcept { return etat_->lien->estDemandee(); }

    bool estFinie() const {
        std::lock_guard verrou(etat_->garde);
        return etat_->resultat.has_value();
    }

    // Waits for the end of the task and gives its value or throws its exception. The wait itself ignores
    // the waiter's cancellation, as awaiting a task's value does in Swift: cancel the task to end it sooner.
    asio::awaitable<T> resultat() const {
        auto etat = etat_;
        // Named, not a braced temporary: GCC 12 destroys such a temporary twice when the full expression
        // holds a co_await.
        Inscription inscription{etat};
        co_await asio::async_initiate<const asio::use_awaitable_t<>&, void()>(inscription,
                                                                              asio::use_awaitable);
        auto fin = etat->issue();
        if (auto* e = std::get_if<std::exception_ptr>(&fin)) std::rethrow_exception(*e);
        if constexpr (!std::is_void_v<T>) co_return std::get<Valeur>(std::move(fin));
    }

    template <typename U> friend Tache<U> lance(const asio::any_io_executor&, asio::awaitable<U>);

private:
    std::shared_ptr<Etat> etat_;
};

// Starts `corps` now on a strand of `executeur` and gives its handle. Dropping the handle does not stop it.
template <typename T> Tache<T> lance(const asio::any_io_executor& executeur, asio::awaitable<T> corps) {
    Tache<T> tache;
    auto serie = executeurSerie(executeur);
    tache.etat_ = std::make_shared<typename Tache<T>::Etat>(serie);
    asio::co_spawn(
        serie, enveloppe(std::move(corps), tache.etat_->lien, &tache.etat_->sortie),
        asio::bind_cancellation_slot(tache.etat_->lien->slot(), typename Tache<T>::Fin{tache.etat_}));
    return tache;
}

// The same for a callable that makes the coroutine: its captures live as long as the task.
template <typename Fabrique>
requires std::is_invocable_v<Fabrique&>
auto lance(const asio::any_io_executor& executeur, Fabrique fabrique) {
    using Corps = std::invoke_result_t<Fabrique&>;
    using T = typename Corps::value_type;
    return lance<T>(executeur,
                    [](Fabrique f) -> asio::awaitable<T> { co_return co_await f(); }(std::move(fabrique)));
}

} // namespace Auralin
