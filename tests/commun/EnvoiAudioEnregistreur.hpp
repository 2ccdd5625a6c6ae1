#pragma once
// A sender that only keeps what the capture writes: every frame it takes goes into a buffer made once (the
// writer stays real-time), up to its capacity; beyond it, or past `imagesParAppel` per call, frames are
// refused as a full ring would refuse them. Readers see the frames counted so far. Benchmarks replace
// `ecrit` alone to watch the audio path elsewhere.

#include "airplay/Contrat/EnvoiAudio.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace AuralinTests {

class EnvoiAudioEnregistreur : public AuralinAirPlay::EnvoiAudio {
public:
    explicit EnvoiAudioEnregistreur(std::int64_t capaciteImages, std::int64_t imagesParAppel = INT64_MAX)
        : echantillons_(static_cast<std::size_t>(2 * capaciteImages)), imagesParAppel_(imagesParAppel) {}

    std::int64_t ecrit(const float* echantillons, std::int64_t images) noexcept override {
        if (images < 1) return 0;
        appels_.fetch_add(1, std::memory_order_relaxed);
        const auto deja = images_.load(std::memory_order_relaxed);
        const auto prises = std::min({images, imagesParAppel_, capacite() - deja});
        std::memcpy(echantillons_.data() + 2 * deja, echantillons, static_cast<std::size_t>(2 * prises) * 4);
        images_.store(deja + prises, std::memory_order_release);
        return prises;
    }

    std::int64_t images() const { return images_.load(std::memory_order_acquire); }
    std::int64_t appels() const { return appels_.load(std::memory_order_relaxed); }
    // The interleaved stereo samples taken so far, from frame `depuis` on.
    std::vector<float> echantillons(std::int64_t depuis = 0) const {
        const auto n = images();
        return {echantillons_.begin() + 2 * std::min(depuis, n), echantillons_.begin() + 2 * n};
    }

    Auralin::Flux<std::vector<AuralinAirPlay::Enceinte>>::Abonnement enceintesVues() override {
        return enceintes_.abonne();
    }
    Auralin::Flux<std::vector<std::string>>::Abonnement recepteursAirPlay1Seul() override {
        return airPlay1Seul_.abonne();
    }
    Auralin::Flux<AuralinAirPlay::EtatsEnceintes>::Abonnement etatsEnceintes() override { return etats_.abonne(); }
    asio::awaitable<void> allume(AuralinAirPlay::IdentifiantEnceinte) override { co_return; }
    asio::awaitable<void> eteins(AuralinAirPlay::IdentifiantEnceinte) override { co_return; }
    asio::awaitable<void> regleVolume(double, AuralinAirPlay::IdentifiantEnceinte) override { co_return; }
    asio::awaitable<void> demarre(AuralinAirPlay::FormatEntree) override { co_return; }
    asio::awaitable<void> pause() override { co_return; }
    asio::awaitable<void> reprend() override { co_return; }
    asio::awaitable<void> arrete() override { co_return; }
    asio::awaitable<std::vector<AuralinAirPlay::IdentifiantEnceinte>> dernieresEnceintesAllumees() override {
        co_return std::vector<AuralinAirPlay::IdentifiantEnceinte>{};
    }

private:
    std::int64_t capacite() const { return static_cast<std::int64_t>(echantillons_.size() / 2); }

    std::vector<float> echantillons_;
    std::int64_t imagesParAppel_;
    std::atomic<std::int64_t> images_ = 0;
    std::atomic<std::int64_t> appels_ = 0;
    Auralin::Flux<std::vector<AuralinAirPlay::Enceinte>> enceintes_;
    Auralin::Flux<AuralinAirPlay::EtatsEnceintes> etats_;
    Auralin::Flux<std::vector<std::string>> airPlay1Seul_;
};

} // namespace AuralinTests
