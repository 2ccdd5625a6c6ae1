#pragma once
// A stream of whole snapshots with any number of readers.
//
// Each reader subscribes on its own, receives the current value at once, then the values published after it;
// a reader that falls behind keeps only the newest few (one unless asked) and skips the stale ones instead of
// queueing them. A subscription ends when the stream ends (`termine`, or the stream goes), when the coroutine
// waiting on it is cancelled, or when the reader drops it; its termination callback then runs once.
//
//     auto abonnement = flux.abonne();
//     while (auto valeur = co_await abonnement.prochain()) utilise(*valeur);
//
// Publishing and subscribing are safe from any thread; one subscription is read by one coroutine at a time.
// A pending read counts as outstanding work of the reader's executor, like any Asio operation, until a value
// or the end of the subscription serves it.

#include "fondation/Continuation.hpp"
#include "fondation/Tache.hpp"
#include "fondation/Uuid.hpp"

#include <asio/associated_cancellation_slot.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/cancellation_type.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Auralin {

template <typename T> class Flux {
    struct Abonne {
        Uuid cle = Uuid::aleatoire();
        std::size_t garde = 1;
        std::deque<T> nonLus;
        bool fini = false;
        std::function<void()> surFin;
        // The reader's pending wait, and its number, so that a late cancellation of an earlier wait is
        // ignored.
        Continuation<std::optional<T>> attente;
        std::uint64_t numeroAttente = 0;
    };

    struct Partage {
        std::mutex verrou;
        std::optional<T> courant;
        bool termine = false;
        std::unordered_map<Uuid, std::shared_ptr<Abonne>> abonnes;

        // Ends a subscription that its reader leaves, dropping what it kept: at once, or, given the number of
        // a wait, only while that wait is pending (a cancellation that comes after it was served changes
        // nothing). Called without the lock.
        void laisse(Abonne& abonne, std::optional<std::uint64_t> seulementPendant = std::nullopt) {
            std::unique_lock garde(verrou);
            if (abonne.fini) return;
            if (seulementPendant && (!abonne.attente || abonne.numeroAttente != *seulementPendant)) return;
            abonne.fini = true;
            abonne.nonLus.clear();
            abonnes.erase(abonne.cle);
            auto attente = std::move(abonne.attente);
            auto surFin = std::exchange(abonne.surFin, {});
            garde.unlock();
            acheve(std::move(attente), std::move(surFin));
        }
    };

    // Releases a wait with "no more values" and runs the termination callback; called outside the lock, as
    // the callback may come back into the stream.
    // gcc 12 warns that the vector inside the empty optional may be moved uninitialised; it is never read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    static void acheve(Continuation<std::optional<T>> attente, std::function<void()> surFin) {
        if (attente) attente.reprends(std::nullopt);
        if (surFin) surFin();
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

public:
    class Abonnement {
    public:
        Abonnement(Abonnement&&) noexcept = default;
        Abonnement& operator=(Abonnement&& autre) noexcept {
            if (this != &autre) {
                quitte();
                partage_ = std::move(autre.partage_);
                abonne_ = std::move(autre.abonne_);
            }
            return *this;
        }
        ~Abonnement() { quitte(); }

        // The next value not read yet, waiting for one if needed; none once the subscription has ended and
        // every value it kept has been read. Cancelling the reading coroutine (before or during the wait)
        // ends the subscription at once, without the values it kept, and gives none.
        asio::awaitable<std::optional<T>> prochain() {
            auto partage = partage_;
            auto abonne = abonne_;
            if (!abonne) co_return std::nullopt;
            {
                std::lock_guard verrou(partage->verrou);
                if (abonne->attente)
                    throw std::logic_error("Flux : deux lectures simultanées d'un abonnement");
            }
            if (co_await estAnnulee()) {
                partage->laisse(*abonne);
                co_return std::nullopt;
            }
            // A named initiation and a named result: gcc 12 destroys some temporaries of a co_await twice.
            auto initiation = [partage, abonne](auto gestionnaire) {
                attends(partage, abonne, std::move(gestionnaire));
            };
            auto valeur =
                co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(std::optional<T>)>(
                    initiation, asio::use_awaitable);
            co_return valeur;
        }

    private:
        friend class Flux;
        Abonnement(std::shared_ptr<Partage> partage, std::shared_ptr<Abonne> abonne)
            : partage_(std::move(partage)), abonne_(std::move(abonne)) {}

        template <typename Gestionnaire>
        static void attends(const std::shared_ptr<Partage>& partage, const std::shared_ptr<Abonne>& abonne,
                            Gestionnaire gestionnaire) {
            auto slot = asio::get_associated_cancellation_slot(gestionnaire);
            std::unique_lock verrou(partage->verrou);
            if (!abonne->nonLus.empty() || abonne->fini) {
                std::optional<T> valeur;
                if (!abonne->nonLus.empty()) {
                    valeur = std::move(abonne->nonLus.front());
                    abonne->nonLus.pop_front();
                }
                verrou.unlock();
                Continuation<std::optional<T>>(std::move(gestionnaire)).reprends(std::move(valeur));
                return;
            }
            const auto numero = ++abonne->numeroAttente;
            // Installed before the wait is visible to publishers, so that a value cannot complete it while
            // the slot is being filled.
            if (slot.is_connected())
                slot.assign([partage, abonne, numero](asio::cancellation_type type) {
                    if (type != asio::cancellation_type::none) partage->laisse(*abonne, numero);
                });
            abonne->attente = Continuation<std::optional<T>>(std::move(gestionnaire));
        }

        void quitte() {
            if (abonne_) partage_->laisse(*abonne_);
        }

        std::shared_ptr<Partage> partage_;
        std::shared_ptr<Abonne> abonne_;
    };

    // A stream with no value yet: readers wait for the first one.
    Flux() : partage_(std::make_shared<Partage>()) {}
    explicit Flux(T initial) : Flux() { partage_->courant = std::move(initial); }
    ~Flux() { termine(); }
    Flux(const Flux&) = delete;
    Flux& operator=(const Flux&) = delete;

    // Makes `valeur` the current value and hands it to every reader. Ignored once the stream has ended.
    void publie(T valeur) {
        std::lock_guard verrou(partage_->verrou);
        if (partage_->termine) return;
        for (auto& [cle, abonne] : partage_->abonnes) {
            if (abonne->attente) {
                abonne->attente.reprends(valeur); // posted: the reader never runs under this lock
            } else {
                abonne->nonLus.push_back(valeur);
                while (abonne->nonLus.size() > abonne->garde)
                    abonne->nonLus.pop_front();
            }
        }
        partage_->courant = std::move(valeur);
    }

    // Ends every subscription: readers still get the values they kept, then none.
    void termine() {
        std::vector<std::pair<Continuation<std::optional<T>>, std::function<void()>>> fins;
        {
            std::lock_guard verrou(partage_->verrou);
            if (partage_->termine) return;
            partage_->termine = true;
            for (auto& [cle, abonne] : partage_->abonnes) {
                abonne->fini = true;
                fins.emplace_back(std::move(abonne->attente), std::exchange(abonne->surFin, {}));
            }
            partage_->abonnes.clear();
        }
        for (auto& [attente, surFin] : fins)
            acheve(std::move(attente), std::move(surFin));
    }

    // A new reader that keeps the newest `garde` values it has not read (at least one), starting with the
    // current value when there is one. `surFin` runs once when the subscription ends, on the thread that ends
    // it, and must not throw. A subscription taken after the end gives the current value, then none.
    Abonnement abonne(std::size_t garde = 1, std::function<void()> surFin = {}) {
        auto abonne = std::make_shared<Abonne>();
        abonne->garde = std::max<std::size_t>(garde, 1);
        abonne->surFin = std::move(surFin);
        std::function<void()> finImmediate;
        {
            std::lock_guard verrou(partage_->verrou);
            if (partage_->courant) abonne->nonLus.push_back(*partage_->courant);
            if (partage_->termine) {
                abonne->fini = true;
                finImmediate = std::exchange(abonne->surFin, {});
            } else {
                partage_->abonnes.emplace(abonne->cle, abonne);
            }
        }
        if (finImmediate) finImmediate();
        return Abonnement(partage_, std::move(abonne));
    }

private:
    std::shared_ptr<Partage> partage_;
};

} // namespace Auralin
