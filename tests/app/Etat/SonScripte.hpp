#pragma once
// A sound server whose clients the test states: what the state's audio-process watch reads in tests.

#include "plateforme/EtatSon.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace AuralinTests {

// The sound server's clients as the test says, handed over when the test says.
class SonScripte final : public AuralinPlateforme::SourceEtatSon {
public:
    void demarre(Recepteur recepteur) override { recepteur_ = std::move(recepteur); }
    void arrete() override { recepteur_ = {}; }
    // One playing client per (pid, program).
    void publie(const std::vector<std::pair<std::int32_t, std::string>>& clients) {
        AuralinPlateforme::EtatSon etat;
        std::uint32_t index = 1;
        for (const auto& [pid, binaire] : clients) {
            etat.clients.push_back({index, pid, binaire, "", ""});
            etat.flux.push_back({index + 100, index, 0, false, binaire});
            ++index;
        }
        if (recepteur_) recepteur_(std::move(etat));
    }
    bool demarree() const { return static_cast<bool>(recepteur_); }

private:
    Recepteur recepteur_;
};

} // namespace AuralinTests
