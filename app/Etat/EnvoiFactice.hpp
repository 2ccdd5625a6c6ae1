#pragma once
// A sender that does nothing, for preview states: its streams end at once without a value, every request
// succeeds at once, and it takes no audio.

#include "airplay/Contrat/EnvoiAudio.hpp"

namespace Auralin {

class EnvoiFactice final : public AuralinAirPlay::EnvoiAudio {
public:
    EnvoiFactice() = default;

    Flux<std::vector<AuralinAirPlay::Enceinte>>::Abonnement enceintesVues() override;
    Flux<std::vector<std::string>>::Abonnement recepteursAirPlay1Seul() override;
    Flux<AuralinAirPlay::EtatsEnceintes>::Abonnement etatsEnceintes() override;
    asio::awaitable<void> allume(AuralinAirPlay::IdentifiantEnceinte enceinte) override;
    asio::awaitable<void> eteins(AuralinAirPlay::IdentifiantEnceinte enceinte) override;
    asio::awaitable<void> regleVolume(double niveau, AuralinAirPlay::IdentifiantEnceinte pour) override;
    asio::awaitable<void> demarre(AuralinAirPlay::FormatEntree format) override;
    std::int64_t ecrit(const float* echantillons, std::int64_t images) noexcept override;
    asio::awaitable<void> pause() override;
    asio::awaitable<void> reprend() override;
    asio::awaitable<void> arrete() override;
    asio::awaitable<std::vector<AuralinAirPlay::IdentifiantEnceinte>> dernieresEnceintesAllumees() override;
};

} // namespace Auralin
