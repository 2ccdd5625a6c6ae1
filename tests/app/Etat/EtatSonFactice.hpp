#pragma once
// A sound server's state that the test publishes: the audio-process watch reads it instead of the server.
// The watch starts it from the platform's thread; `attendsDemarrage` waits (in real time) until it has.

#include "plateforme/EtatSon.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace AuralinTests {

class EtatSonFactice final : public AuralinPlateforme::SourceEtatSon {
public:
    void demarre(Recepteur recepteur) override {
        std::lock_guard verrou(garde_);
        recepteur_ = std::move(recepteur);
        recepteur_(etat_);
        signal_.notify_all();
    }
    void arrete() override {
        std::lock_guard verrou(garde_);
        recepteur_ = nullptr;
    }

    bool attendsDemarrage(std::chrono::seconds delai = std::chrono::seconds(10)) {
        std::unique_lock verrou(garde_);
        return signal_.wait_for(verrou, delai, [this] { return recepteur_ != nullptr; });
    }

    // The new state goes to the watch at once, which posts what changed to its owner's executor.
    void publie(AuralinPlateforme::EtatSon etat) {
        std::lock_guard verrou(garde_);
        etat_ = std::move(etat);
        if (recepteur_) recepteur_(etat_);
    }

private:
    std::mutex garde_;
    std::condition_variable signal_;
    Recepteur recepteur_;
    AuralinPlateforme::EtatSon etat_;
};

} // namespace AuralinTests
