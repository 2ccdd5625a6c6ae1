#pragma once
// A sound server whose clients the test states, read by the state's audio-process watch in place of the
// server. As the server's own source, it hands its current state at the start, then each state the test
// publishes.

#include "plateforme/EtatSon.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace AuralinTests {

class SonScripte final : public AuralinPlateforme::SourceEtatSon {
public:
    void demarre(Recepteur recepteur) override {
        recepteur_ = std::move(recepteur);
        recepteur_(etat_);
    }
    void arrete() override { recepteur_ = {}; }
    bool demarree() const { return static_cast<bool>(recepteur_); }

    // The new state goes to the watch at once, which posts what changed to its owner's executor.
    void publie(AuralinPlateforme::EtatSon etat) {
        etat_ = std::move(etat);
        if (recepteur_) recepteur_(etat_);
    }
    // One playing client per (pid, program name), each a program of its own.
    void publie(const std::vector<std::pair<std::int32_t, std::string>>& clients) {
        AuralinPlateforme::EtatSon etat;
        std::uint32_t index = 1;
        for (const auto& [pid, binaire] : clients) {
            etat.clients.push_back({index, pid, binaire, "", "", binaire, index});
            etat.flux.push_back({index + 100, index, 0, false, binaire, index});
            ++index;
        }
        publie(std::move(etat));
    }

private:
    Recepteur recepteur_;
    AuralinPlateforme::EtatSon etat_;
};

} // namespace AuralinTests
