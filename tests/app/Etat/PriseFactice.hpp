#pragma once
// A capture platform that the test drives: its creation can be held until the test lets it go, each step's
// status is scripted, and the test delivers the recorded cycles. It notes which thread took each capture down,
// so that a test can check that no teardown ever runs on the main executor.

#include "plateforme/PriseSon.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace AuralinTests {

class PriseFactice final : public AuralinPlateforme::PriseSon {
public:
    // What every capture made from now on gets.
    struct Reglages {
        double frequence = 48000;
        std::int32_t statutCree = 0;
        std::int32_t statutDemarre = 0;
        std::int32_t statutCible = 0;
        // Read back by a retarget; empty: the clients asked for.
        std::vector<std::uint32_t> tenus;
        // Cycles delivered as soon as the streams are moved onto the sink.
        int cyclesAuLancement = 1;
    };

    explicit PriseFactice(Reglages reglages) : reglages_(std::move(reglages)) {}

    // The next `cree` waits until `libere`.
    void retiensCreation() {
        std::lock_guard verrou(garde_);
        retenue_ = true;
    }
    void libere() {
        {
            std::lock_guard verrou(garde_);
            retenue_ = false;
        }
        signal_.notify_all();
    }
    bool creationEnCours() const {
        std::lock_guard verrou(garde_);
        return dansCree_;
    }

    // One recorded cycle of `images` stereo frames at `valeur`.
    void cycle(int images = 10, float valeur = 0.5f) {
        std::vector<float> echantillons(static_cast<std::size_t>(2 * images), valeur);
        lecteur()->recois(echantillons.data(), echantillons.size() * sizeof(float));
    }

    // Frames the recording skipped, as the sound server reports them.
    void saut(std::size_t images) { lecteur()->saute(images); }

    // Another app's stream came onto the sink and went back to the computer, as the platform tells it.
    void renvoie(const std::string& qui) {
        SurRenvoi surRenvoi;
        {
            std::lock_guard verrou(garde_);
            surRenvoi = surRenvoi_;
        }
        if (surRenvoi) surRenvoi(qui);
    }

    // The streams were moved onto the sink: the capture is launched.
    bool saisie() const noexcept { return saisie_.load(); }

    bool detruite() const {
        std::lock_guard verrou(garde_);
        return detruite_;
    }
    std::thread::id filDestruction() const {
        std::lock_guard verrou(garde_);
        return filDestruction_;
    }

    void quandRenvoi(SurRenvoi surRenvoi) override {
        std::lock_guard verrou(garde_);
        surRenvoi_ = std::move(surRenvoi);
    }
    std::int32_t cree(const std::vector<std::uint32_t>&) override {
        std::unique_lock verrou(garde_);
        dansCree_ = true;
        signal_.wait(verrou, [this] { return !retenue_; });
        dansCree_ = false;
        return reglages_.statutCree;
    }
    std::int32_t litFormat(AuralinPlateforme::FormatPrise& format) override {
        format = {true, true, 32, 2, reglages_.frequence, true};
        return 0;
    }
    std::int32_t ouvreLecture(AuralinPlateforme::FormatPrise& format) override { return litFormat(format); }
    std::int32_t demarre(AuralinPlateforme::LecteurPrise& lecteur) override {
        std::lock_guard verrou(garde_);
        lecteur_ = &lecteur;
        return reglages_.statutDemarre;
    }
    std::int32_t saisis() override {
        for (int i = 0; i < reglages_.cyclesAuLancement; ++i)
            cycle();
        saisie_.store(true);
        return 0;
    }
    std::int32_t cible(const std::vector<std::uint32_t>& clients, std::vector<std::uint32_t>& tenus) override {
        tenus = reglages_.tenus.empty() ? clients : reglages_.tenus;
        return reglages_.statutCible;
    }
    void detruis() noexcept override {
        std::lock_guard verrou(garde_);
        if (detruite_) return;
        detruite_ = true;
        lecteur_ = nullptr;
        filDestruction_ = std::this_thread::get_id();
    }

private:
    AuralinPlateforme::LecteurPrise* lecteur() {
        std::lock_guard verrou(garde_);
        return lecteur_;
    }

    Reglages reglages_;
    mutable std::mutex garde_;
    std::condition_variable signal_;
    bool retenue_ = false;
    bool dansCree_ = false;
    bool detruite_ = false;
    AuralinPlateforme::LecteurPrise* lecteur_ = nullptr;
    SurRenvoi surRenvoi_;
    std::thread::id filDestruction_;
    std::atomic<bool> saisie_{false};
};

} // namespace AuralinTests
