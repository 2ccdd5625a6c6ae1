/*
 * Satisfies the sender's contract without a network, a speaker or any stored state. The three
 * stream methods share one helper that hands out a finished stream, and the request coroutines
 * complete as soon as they are awaited, so code written for a real sender runs through it
 * unchanged.
 */
#include "app/Etat/EnvoiFactice.hpp"

namespace Auralin {

namespace {

// A subscription to a stream that has already ended without a value: its reader sees the end at once.
template <typename T> typename Flux<T>::Abonnement fluxFini() {
    Flux<T> flux;
    // Ended before the subscription is taken, so a `while (auto x = co_await ...prochain())` loop
    // leaves on its first turn instead of waiting for ever.
    flux.termine();
    return flux.abonne();
}

} // namespace

Flux<std::vector<AuralinAirPlay::Enceinte>>::Abonnement EnvoiFactice::enceintesVues() {
    return fluxFini<std::vector<AuralinAirPlay::Enceinte>>();
}

Flux<std::vector<std::string>>::Abonnement EnvoiFactice::recepteursAirPlay1Seul() {
    return fluxFini<std::vector<std::string>>();
}

Flux<AuralinAirPlay::EtatsEnceintes>::Abonnement EnvoiFactice::etatsEnceintes() {
    return fluxFini<AuralinAirPlay::EtatsEnceintes>();
}

// The lone `co_return` makes each body a coroutine that ends without suspending.
asio::awaitable<void> EnvoiFactice::allume(AuralinAirPlay::IdentifiantEnceinte) { co_return; }
asio::awaitable<void> EnvoiFactice::eteins(AuralinAirPlay::IdentifiantEnceinte) { co_return; }
asio::awaitable<void> EnvoiFactice::regleVolume(double, AuralinAirPlay::IdentifiantEnceinte) { co_return; }
asio::awaitable<void> EnvoiFactice::demarre(AuralinAirPlay::FormatEntree) { co_return; }
// `echantillons` is not read, so its value does not matter.
std::int64_t EnvoiFactice::ecrit(const float*, std::int64_t) noexcept { return 0; }
asio::awaitable<void> EnvoiFactice::pause() { co_return; }
asio::awaitable<void> EnvoiFactice::reprend() { co_return; }
asio::awaitable<void> EnvoiFactice::arrete() { co_return; }

asio::awaitable<std::vector<AuralinAirPlay::IdentifiantEnceinte>> EnvoiFactice::dernieresEnceintesAllumees() {
    co_return std::vector<AuralinAirPlay::IdentifiantEnceinte>{};
}

} // namespace Auralin
