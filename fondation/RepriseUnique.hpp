#pragma once
// Carries one value from whoever produces it first to the one coroutine that waits for it.
//
// Several producers may race: a completion handler, a deadline timer, the waiter's own cancellation. The
// first delivery wins; later ones are refused (`reprend` gives false) and have no other effect, so every wait
// gets its deadline and its cancellation without further bookkeeping. Each wait uses a fresh object, made
// with std::make_shared (it hands itself to the cancellation handler); a second wait on one object is a
// programming error that stops the process.
//
// Producers may deliver from any thread, even while holding a lock of their own: the waiter is resumed on its
// own executor, after the object's lock is released.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "fondation/Continuation.hpp"
#include "fondation/HorlogeContinue.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/associated_cancellation_slot.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/cancellation_type.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace Auralin {

template <typename T> class RepriseUnique final : public std::enable_shared_from_this<RepriseUnique<T>> {
public:
    // Delivers a value: true when it is the one the waiter gets (now or when it waits), false when another
    // value won before (this one is dropped) or when the waiter went with its executor's context (a program
    // quitting, a test ending: nothing is resumed, nothing of the context touched). Never blocks on the waiter.
    bool reprend(T valeur) {
        Continuation<T> suite;
        {
            std::lock_guard verrou(garde_);
            switch (etat_) {
            case Etat::vide:
                valeur_.emplace(std::move(valeur));
                etat_ = Etat::pret;
                return true;
            case Etat::attend:
                suite = std::move(attente_);
                etat_ = Etat::rendu;
                break;
            case Etat::pret:
            case Etat::rendu:
                return false;
            }
        }
        return suite.reprends(std::move(valeur));
    }

    // Waits for the value. Cancellation of the waiting coroutine, already asked or asked during the wait,
    // delivers `siAnnulee` (which loses when another value won before).
    asio::awaitable<T> attends(T siAnnulee) {
        const auto annulation = co_await asio::this_coro::cancellation_state;
        if (annulation.cancelled() != asio::cancellation_type::none) reprend(siAnnulee);
        Inscription inscription{this->shared_from_this(), std::move(siAnnulee)};
        co_return co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(T)>(inscription,
                                                                                         asio::use_awaitable);
    }

private:
    enum class Etat { vide, pret, attend, rendu };

    // Registers the waiter, or resumes it at once when a value is ready.
    struct Inscription {
        std::shared_ptr<RepriseUnique> reprise;
        T siAnnulee;

        template <typename Gestionnaire> void operator()(Gestionnaire gestionnaire) {
            auto slot = asio::get_associated_cancellation_slot(gestionnaire);
            Continuation<T> suite(std::move(gestionnaire));
            std::optional<T> pret;
            {
                std::lock_guard verrou(reprise->garde_);
                switch (reprise->etat_) {
                case Etat::vide:
                    reprise->attente_ = std::move(suite);
                    reprise->etat_ = Etat::attend;
                    break;
                case Etat::pret:
                    pret = std::move(reprise->valeur_);
                    reprise->valeur_.reset();
                    reprise->etat_ = Etat::rendu;
                    break;
                case Etat::attend:
                case Etat::rendu:
                    std::fputs("RepriseUnique : deuxième attente sur une même remise\n", stderr);
                    std::abort();
                }
            }
            if (pret) {
                suite.reprends(std::move(*pret));
                return;
            }
            // The slot belongs to the waiting coroutine and is only touched from its executor, as here.
            if (slot.is_connected())
                slot.assign([reprise = reprise, valeur = std::move(siAnnulee)](asio::cancellation_type) {
                    reprise->reprend(valeur);
                });
        }
    };

    std::mutex garde_;
    Etat etat_ = Etat::vide;
    std::optional<T> valeur_;
    Continuation<T> attente_;
};

// GCC 12 takes Asio's recycled coroutine frames, whose large sizes fall back to the global operator new, for
// a mismatch with their class operator delete: a false positive.
// Waits on `reprise`; with a deadline, a timer on `executeur` delivers `siEchue` when it passes.
template <typename T>
asio::awaitable<T> attendsJusqua(std::shared_ptr<RepriseUnique<T>> reprise, asio::any_io_executor executeur,
                                 std::optional<Instant> echeance, T siEchue, T siAnnulee) {
    if (!echeance) co_return co_await reprise->attends(std::move(siAnnulee));
    Minuterie minuterie(executeur, *echeance);
    minuterie.async_wait([reprise, siEchue = std::move(siEchue)](std::error_code erreur) {
        if (!erreur) reprise->reprend(siEchue);
    });
    T valeur = co_await reprise->attends(std::move(siAnnulee));
    // Its delivery would be refused anyway; cancelling only frees the timer sooner.
    minuterie.cancel();
    co_return valeur;
}

} // namespace Auralin
