/*
 * Runs one delayed task per refusing speaker and calls `surFin` when the delay ends undisturbed.
 * `note` cancels the speaker's earlier task and stores a new one under a fresh number; a task
 * calls back only if its number is still the stored one. Tasks hold the shared state weakly, so
 * one that outlives the object does nothing.
 */
#include "app/Etat/RetentesVolume.hpp"

#include "fondation/Sommeil.hpp"

namespace Auralin {

RetentesVolume::RetentesVolume(asio::any_io_executor principal,
                               std::function<void(const AuralinAirPlay::IdentifiantEnceinte&)> surFin)
    : principal_(std::move(principal)), partage_(std::make_shared<Partage>(Partage{std::move(surFin), {}})) {}

RetentesVolume::~RetentesVolume() {
    for (auto& [id, retente] : partage_->retentes)
        retente.tache.annule();
}

void RetentesVolume::note(const AuralinAirPlay::IdentifiantEnceinte& id) {
    if (const auto ancienne = partage_->retentes.find(id); ancienne != partage_->retentes.end())
        ancienne->second.tache.annule();
    const auto numero = ++partage_->dernier;
    std::weak_ptr<Partage> faible = partage_;
    auto tache = lance(principal_, [faible, id, numero]() -> asio::awaitable<void> {
        co_await dors(delaiRetenteVolume);
        if (co_await estAnnulee()) co_return;
        const auto partage = faible.lock();
        if (!partage) co_return;
        const auto retente = partage->retentes.find(id);
        if (retente == partage->retentes.end() || retente->second.numero != numero) co_return;
        // Erased before the callback, so that a `note` made from `surFin` for this speaker stores
        // an entry that stays.
        partage->retentes.erase(retente);
        partage->surFin(id);
    });
    partage_->retentes.insert_or_assign(id, Retente{numero, std::move(tache)});
}

} // namespace Auralin
