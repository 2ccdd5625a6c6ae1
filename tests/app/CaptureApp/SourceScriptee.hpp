#pragma once
// A sound server's state as the test scripts it: what a watch started on it receives, each time the test
// sends.

#include "plateforme/EtatSon.hpp"

#include <optional>
#include <utility>

namespace AuralinTests {

class SourceScriptee final : public AuralinPlateforme::SourceEtatSon {
public:
    void demarre(Recepteur recepteur) override {
        ++demarrages;
        recepteur_ = std::move(recepteur);
    }
    void arrete() override { recepteur_ = {}; }
    void envoie(std::optional<AuralinPlateforme::EtatSon> etat) {
        if (recepteur_) recepteur_(std::move(etat));
    }
    int demarrages = 0;

private:
    Recepteur recepteur_;
};

} // namespace AuralinTests
