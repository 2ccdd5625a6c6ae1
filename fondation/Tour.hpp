#pragma once
// A FIFO turn among an actor's operations: one holds it at a time, the others queue in call order. The turn
// is held by a scope guard, so every way out of the operation (value, exception, cancellation) gives it back,
// once, to the oldest waiter that is still waiting.
//
// Taken and given back on the actor's strand only.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

#include "fondation/RepriseUnique.hpp"
#include "fondation/Tache.hpp"

#include <asio/awaitable.hpp>

namespace Auralin {

class Tour {
public:
    // The turn, held while it lives.
    class Garde {
    public:
        Garde(Garde&& autre) noexcept : tour_(std::exchange(autre.tour_, nullptr)) {}
        Garde& operator=(Garde&&) = delete;
        ~Garde() {
            if (tour_) tour_->rends();
        }

    private:
        friend class Tour;
        explicit Garde(Tour* tour) noexcept : tour_(tour) {}
        Tour* tour_;
    };

    // Waits for the turn; none when the caller is cancelled, before or while it waits.
    asio::awaitable<std::optional<Garde>> prends() {
        if (co_await estAnnulee()) co_return std::nullopt;
        if (!occupe_) {
            occupe_ = true;
            co_return Garde(this);
        }
        const auto numero = prochainNumero_++;
        auto attente = std::make_shared<RepriseUnique<bool>>();
        enAttente_.push_back({numero, attente});
        if (co_await attente->attends(false)) co_return Garde(this);
        std::erase_if(enAttente_, [&](const Attente& a) { return a.numero == numero; });
        co_return std::nullopt;
    }

private:
    struct Attente {
        std::uint64_t numero;
        std::shared_ptr<RepriseUnique<bool>> reprise;
    };

    // To the oldest waiter whose cancellation has not won the race already.
    void rends() {
        while (!enAttente_.empty()) {
            const auto suivant = std::move(enAttente_.front());
            enAttente_.pop_front();
            if (suivant.reprise->reprend(true)) return;
        }
        occupe_ = false;
    }

    bool occupe_ = false;
    std::deque<Attente> enAttente_;
    std::uint64_t prochainNumero_ = 0;
};

} // namespace Auralin
