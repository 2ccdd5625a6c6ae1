#pragma once
// One of the library's sessions behind the outputs' session seam: every operation passed on as it stands,
// the close giving the device back its volume. The sessions differ only in their audio entry, given here.
// Both streams log their own sending failures, so no failure text comes back through `envoie`.

#include "airplay/Groupe/GroupeSessionSortie.hpp"

#include <memory>
#include <utility>

namespace AuralinAirPlay {

template <typename Session, typename Etat, typename Bilan>
class GroupeSessionReelle final : public GroupeSessionSortie<Etat, Bilan> {
public:
    // Hands one block from the group's pump to the session's stream; true when it left.
    using EntreeAudio = bool (*)(Session&, const AudioBloc&) noexcept;

    GroupeSessionReelle(std::shared_ptr<Session> session, EntreeAudio entree)
        : session_(std::move(session)), entree_(entree) {}

    asio::awaitable<void> ouvre(std::optional<double> volumeDecibels) override {
        co_await session_->ouvre(volumeDecibels);
    }
    GroupeEnvoi envoie(const AudioBloc& bloc) noexcept override {
        return {.parti = entree_(*session_, bloc), .echec = std::nullopt};
    }
    asio::awaitable<void> pause() override { co_await session_->pause(); }
    asio::awaitable<void> reprend() override { co_await session_->reprend(); }
    asio::awaitable<void> regleVolume(double decibels) override { co_await session_->regleVolume(decibels); }
    asio::awaitable<void> ferme() override { co_await session_->ferme(true); }
    asio::awaitable<void> coupeConnexion() override { co_await session_->coupeConnexion(); }
    typename Auralin::Flux<Etat>::Abonnement etats() override { return session_->etats(); }
    asio::awaitable<Bilan> bilan() override { co_return co_await session_->bilan(); }

private:
    const std::shared_ptr<Session> session_;
    const EntreeAudio entree_;
};

} // namespace AuralinAirPlay
