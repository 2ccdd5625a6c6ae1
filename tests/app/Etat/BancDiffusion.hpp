#pragma once
// A broadcast coordinator on virtual time, over the sender's stand-in and a capture platform the test drives,
// under fr_FR.UTF-8 (a decimal comma must never reach its log lines).
//
// After an action the test waits in real time, the clock standing still, for what it expects (`jusqua`): the
// capture's blocking calls run on the background pools. It moves time only while nothing but timers is under
// way (`temps.avance`).

#include "app/Etat/Diffusion.hpp"

#include "tests/app/Etat/PriseFactice.hpp"
#include "tests/commun/EnvoiAudioDoublure.hpp"
#include "tests/commun/LocaleFrancaise.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace AuralinTests {

class BancDiffusion : public LocaleFrancaise {
protected:
    using Operation = EnvoiAudioDoublure::Operation;
    using Appel = EnvoiAudioDoublure::Appel;

    static Auralin::SourceCapture spotify() { return Auralin::SourceCapture::app(Auralin::AppSuivie::spotify); }
    static Auralin::SourceCapture processus(std::int32_t pid) { return Auralin::SourceCapture::processus(pid); }
    static Auralin::ProcessusAudio client(std::uint32_t objet, std::string bundle, bool sort = true) {
        return {objet, static_cast<std::int32_t>(objet * 10), std::move(bundle), sort};
    }

    // Rooms on, these processes of Spotify's.
    void veut(std::vector<Auralin::ProcessusAudio> processus, bool allumees = true) {
        besoin.source = spotify();
        besoin.processus = std::move(processus);
        besoin.allumees = allumees;
    }

    // A hop to the background pools lets go of the main executor's context a moment after its answer ran:
    // the context must outlive that moment.
    void TearDown() override {
        temps.contexte().restart();
        temps.contexte().run_for(std::chrono::milliseconds(50));
        LocaleFrancaise::TearDown();
    }

    std::shared_ptr<Auralin::Diffusion> cree(bool captureDejaAccordee = false) {
        Auralin::PlateformeDiffusion plateforme;
        plateforme.prise = [this]() -> std::shared_ptr<AuralinPlateforme::PriseSon> {
            auto prise = std::make_shared<PriseFactice>(reglages);
            if (retenirCreation) prise->retiensCreation();
            retenirCreation = false;
            prises.push_back(prise);
            return prise;
        };
        plateforme.demandeAutorisation = [this] { return sonde(); };
        auto diffusion = Auralin::Diffusion::nouvelle(temps.executeur(), envoi, captureDejaAccordee,
                                                      [this](const std::string& ligne) { lignes.push_back(ligne); },
                                                      std::move(plateforme));
        diffusion->besoin = [this] {
            ++lecturesBesoin;
            return besoin;
        };
        diffusion->surSourceCapturee = [this] { ++sourcesCapturees; };
        diffusion->surCaptureAccordee = [this] { ++accords; };
        return diffusion;
    }

    // Runs what is ready, the clock standing still, until `condition` holds (10 s of real time at most).
    bool jusqua(const std::function<bool()>& condition) {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            temps.executePrets();
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > fin) {
                ADD_FAILURE() << "condition jamais remplie";
                return false;
            }
            temps.contexte().restart();
            temps.contexte().run_one_for(std::chrono::milliseconds(5));
        }
    }

    // The lines written since the last call.
    std::vector<std::string> nouvellesLignes() {
        std::vector<std::string> nouvelles(lignes.begin() + static_cast<std::ptrdiff_t>(lues_), lignes.end());
        lues_ = lignes.size();
        return nouvelles;
    }

    bool ecrite(const std::string& ligne) const {
        return std::find(lignes.begin(), lignes.end(), ligne) != lignes.end();
    }

    std::shared_ptr<EnvoiAudioDoublure> envoi = std::make_shared<EnvoiAudioDoublure>();
    PriseFactice::Reglages reglages;
    bool retenirCreation = false;
    std::vector<std::shared_ptr<PriseFactice>> prises;
    std::function<std::int32_t()> sonde = [] { return 0; };
    Auralin::BesoinDiffusion besoin;
    std::vector<std::string> lignes;
    int lecturesBesoin = 0;
    int sourcesCapturees = 0;
    int accords = 0;
    // Last: its pending work, which may hold the coordinator, goes first.
    TempsVirtuel temps;

private:
    std::size_t lues_ = 0;
};

} // namespace AuralinTests
