// The capture's steps on a scripted platform: what each failing step reports, what it leaves for `arrete`,
// and that a capture never prepared touches nothing.

#include "app/CaptureApp/Capture.hpp"

#include "tests/commun/EnvoiAudioEnregistreur.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Auralin;
using AuralinPlateforme::FormatPrise;

namespace {

// Stands in for the platform: a step logs its name through `note` and returns the status set for
// it, and hands out its format or process list even when that status is an error. A test can thus
// fail one step at a time and read back the order of calls.
class PriseScriptee final : public AuralinPlateforme::PriseSon {
public:
    // Zero is success; a test sets one of these to another value to make that step alone fail.
    std::int32_t statutCree = 0, statutFormat = 0, statutLecture = 0, statutDemarre = 0, statutSaisis = 0,
                 statutCible = 0;
    // Two formats, one for `litFormat` and one for `ouvreLecture`, so that a test can spoil either
    // and leave the other good.
    FormatPrise formatPuits{true, true, 32, 2, 48000, true};
    FormatPrise formatLecture{true, true, 32, 2, 48000, true};
    // What `cible` hands back, set apart from what it was asked for.
    std::vector<std::uint32_t> tenus;
    std::vector<std::string> appels;
    // Null until `demarre`; borrowed from the capture, so valid no longer than it.
    AuralinPlateforme::LecteurPrise* lecteur = nullptr;

    // Neither kept nor logged, so the expected lists of calls start at `cree`.
    void quandRenvoi(SurRenvoi) override {}
    std::int32_t cree(const std::vector<std::uint32_t>&) override { return note("cree", statutCree); }
    std::int32_t litFormat(FormatPrise& format) override {
        format = formatPuits;
        return note("litFormat", statutFormat);
    }
    std::int32_t ouvreLecture(FormatPrise& format) override {
        format = formatLecture;
        return note("ouvreLecture", statutLecture);
    }
    std::int32_t demarre(AuralinPlateforme::LecteurPrise& l) override {
        lecteur = &l;
        return note("demarre", statutDemarre);
    }
    std::int32_t saisis() override { return note("saisis", statutSaisis); }
    std::int32_t cible(const std::vector<std::uint32_t>&, std::vector<std::uint32_t>& t) override {
        t = tenus;
        return note("cible", statutCible);
    }
    // Logged before the hook runs. The method is noexcept, so a hook that throws ends the program.
    void detruis() noexcept override {
        appels.push_back("detruis");
        if (pendantDetruis) pendantDetruis();
    }
    // What the teardown does before it returns (the reading's last runs, as the real one delivers them).
    std::function<void()> pendantDetruis;

private:
    std::int32_t note(const char* appel, std::int32_t statut) {
        appels.emplace_back(appel);
        return statut;
    }
};

// `capture` is built from the two members above it, so they must stay declared first. The test
// keeps its own share of both and can script or read them while the capture runs.
struct MontageCapture {
    std::shared_ptr<AuralinTests::EnvoiAudioEnregistreur> envoi =
        std::make_shared<AuralinTests::EnvoiAudioEnregistreur>(1000);
    std::shared_ptr<PriseScriptee> prise = std::make_shared<PriseScriptee>();
    Capture capture{envoi, prise};
};

// Returns the capture error that the operation throws, for comparison by value; an exception of
// another type passes through.
template <typename Operation> ErreurCapture echec(Operation&& operation) {
    try {
        operation();
    } catch (const ErreurCapture& erreur) {
        return erreur;
    }
    // Marks the test failed without leaving it, since a function that returns a value cannot use a
    // fatal assertion; the error returned next only fills the return.
    ADD_FAILURE() << "aucune erreur";
    return ErreurCapture::aucunCycle();
}

TEST(Capture, PrepareLanceEtArreteDansLOrdre) {
    MontageCapture m;
    EXPECT_EQ(m.capture.prepare({7, 9}), "48000 Hz, 2 canaux, 32 bits, entrelacé");
    EXPECT_EQ(m.capture.frequence(), 48000);
    EXPECT_EQ(m.capture.objets(), (std::set<std::uint32_t>{7, 9}));
    // Started with writing closed: what comes before `ouvreEcriture` is counted as discarded.
    m.capture.lance(false);
    ASSERT_NE(m.prise->lecteur, nullptr);
    // Ten stereo frames, 20 floats; `recois` takes bytes, so 20 * 4 = 80.
    std::vector<float> stereo(2 * 10, 0.1f);
    m.prise->lecteur->recois(stereo.data(), stereo.size() * 4);
    m.capture.ouvreEcriture();
    m.prise->lecteur->recois(stereo.data(), stereo.size() * 4);
    EXPECT_EQ(m.capture.compteurs().imagesEcartees, 10);
    EXPECT_EQ(m.capture.compteurs().imagesEcrites, 10);
    // The platform holds only 9 of the {9, 11} asked for: the call returns what is held, while
    // `objets` becomes the whole request.
    m.prise->tenus = {9};
    EXPECT_EQ(m.capture.changeProcessus({9, 11}), std::vector<std::uint32_t>{9});
    EXPECT_EQ(m.capture.objets(), (std::set<std::uint32_t>{9, 11}));
    m.capture.arrete();
    // The second stop must add no call: the list below holds a single "detruis".
    m.capture.arrete();
    EXPECT_EQ(m.prise->appels, (std::vector<std::string>{"cree", "litFormat", "ouvreLecture", "demarre", "saisis",
                                                          "cible", "detruis"}));
    // The counters and the rate outlive the stop.
    EXPECT_EQ(m.capture.compteurs().frequence, 48000);
    EXPECT_EQ(m.capture.compteurs().imagesEcrites, 10);
}

// The teardown waits for the server (the apps moved back, the sink unloaded) while the reading's last runs
// still come: that wait is no stop of the recording, neither counted when they come nor as going on later.
TEST(Capture, LesDerniersCyclesDuDemontageNeCompteAucunArretDeLEnregistrement) {
    using namespace std::chrono_literals;
    AuralinTests::TempsVirtuel temps(AuralinTests::TempsVirtuel::Dehors::aucun);
    MontageCapture m;
    m.capture.prepare({7});
    m.capture.lance(true);
    std::vector<float> stereo(2 * 100, 0.1f);
    const auto cycle = [&] { m.prise->lecteur->recois(stereo.data(), stereo.size() * 4); };
    for (int i = 0; i < 5; ++i) {
        cycle();
        temps.avance(100ms);
    }
    // The last run comes from inside `detruis`, 2.1 s after the fifth (100 ms, then 2 s), and
    // makes the sixth call counted below.
    m.prise->pendantDetruis = [&] {
        temps.avance(2s);
        cycle();
    };
    m.capture.arrete();
    // Time goes on after the stop, so that a silence still being measured would show in the
    // counters.
    temps.avance(10s);
    const auto compteurs = m.capture.compteurs();
    EXPECT_EQ(compteurs.appels, 6);
    EXPECT_EQ(compteurs.arretsEnregistrement, 0);
    EXPECT_EQ(compteurs.imagesPerdues, 0);
}

TEST(Capture, ChaqueEtapeEnEchecDonneSonErreurEtLaisseLaPriseAArrete) {
    // A pointer to member lets one loop set a different status in each case.
    struct Cas {
        std::int32_t PriseScriptee::*statut;
        ErreurCapture attendue;
    };
    for (const auto& [statut, attendue] :
         {Cas{&PriseScriptee::statutCree, ErreurCapture::creationTap(6)},
          Cas{&PriseScriptee::statutFormat, ErreurCapture::lectureFormat(6)},
          Cas{&PriseScriptee::statutLecture, ErreurCapture::agregat(6)},
          Cas{&PriseScriptee::statutDemarre, ErreurCapture::fonctionLecture(6)},
          Cas{&PriseScriptee::statutSaisis, ErreurCapture::demarrage(6)}}) {
        // Built anew for each case, so that neither a status nor a logged call carries over.
        MontageCapture m;
        (*m.prise).*statut = 6;
        // Both calls share the block, as the failing step may belong to either.
        const auto erreur = echec([&] {
            m.capture.prepare({1});
            m.capture.lance(true);
        });
        EXPECT_EQ(erreur, attendue) << erreur.description();
        m.capture.arrete();
        EXPECT_EQ(m.prise->appels.back(), "detruis");
    }
}

TEST(Capture, UnFormatAutreQueFloat32EstRefuseAvecCeQuIlLivre) {
    MontageCapture m;
    // The statuses stay 0: the refusal comes from the format's content alone.
    m.prise->formatPuits = {true, false, 16, 2, 48000, true};
    EXPECT_EQ(echec([&] { m.capture.prepare({1}); }), ErreurCapture::formatRefuse(true, false, 16, 2, 48000));
    // The rate of a refused format, 48000 here, is not kept.
    EXPECT_EQ(m.capture.frequence(), 0);

    // The first format is good here, so the refusal shows that the reading's own format is checked
    // too.
    MontageCapture sansCanal;
    sansCanal.prise->formatLecture = {true, true, 32, 0, 48000, true};
    EXPECT_EQ(echec([&] { sansCanal.capture.prepare({1}); }), ErreurCapture::formatRefuse(true, true, 32, 0, 48000));
    sansCanal.capture.arrete();
    EXPECT_EQ(sansCanal.prise->appels.back(), "detruis");
}

TEST(Capture, ChangerDeProcessusSansTapOuEnEchec) {
    MontageCapture m;
    EXPECT_EQ(echec([&] { m.capture.changeProcessus({1}); }), ErreurCapture::pasDeTap());
    EXPECT_TRUE(m.capture.objets().empty());
    m.capture.prepare({1});
    m.prise->statutCible = 3;
    EXPECT_EQ(echec([&] { m.capture.changeProcessus({2}); }), ErreurCapture::changementProcessus(3));
    // A failed change keeps the earlier set, {1}, not the one asked for.
    EXPECT_EQ(m.capture.objets(), std::set<std::uint32_t>{1});
    m.capture.arrete();
}

TEST(Capture, UneCaptureJamaisPrepareeNeToucheAucunService) {
    MontageCapture m;
    m.capture.arrete();
    m.capture.arrete();
    // Not even "detruis" is called when nothing was prepared.
    EXPECT_TRUE(m.prise->appels.empty());
    EXPECT_EQ(Capture::demandeAutorisation(), 0);
}

} // namespace
