// The capture's real-time path on its own: what each recording layout hands to the sender, what is counted,
// and the level meter.

#include "app/CaptureApp/VoieCapture.hpp"

#include "tests/commun/EnvoiAudioEnregistreur.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

using namespace Auralin;
using AuralinTests::EnvoiAudioEnregistreur;

namespace {

struct Disposition {
    const char* nom;
    std::uint32_t canaux;
    std::size_t octets;
    bool ouverte;
    // Expected.
    std::int64_t vers;
    std::int64_t perdues;
    std::int64_t ecartees;
};

// Sample k of frame i on channel c is i * 10 + c (+ k·0: every value is distinct per frame and channel).
std::vector<float> enregistrement(std::uint32_t canaux, std::size_t octets) {
    std::vector<float> echantillons(octets / 4 + 1);
    for (std::size_t k = 0; k < echantillons.size(); ++k)
        echantillons[k] = static_cast<float>((k / std::max(canaux, 1u)) * 10 + k % std::max(canaux, 1u)) * 1e-6f;
    return echantillons;
}

class Dispositions : public testing::TestWithParam<Disposition> {};

TEST_P(Dispositions, LivreLesDeuxPremiersCanauxEtCompte) {
    const auto& cas = GetParam();
    auto envoi = std::make_shared<EnvoiAudioEnregistreur>(40000);
    VoieCapture voie(envoi);
    voie.regleFormat(cas.canaux, 48000);
    voie.ecriture(cas.ouverte);
    const auto donnees = enregistrement(cas.canaux, cas.octets);
    voie.recois(donnees.data(), cas.octets);

    const auto compteurs = voie.compteurs(48000);
    EXPECT_EQ(compteurs.appels, 1);
    EXPECT_EQ(envoi->images(), cas.vers);
    EXPECT_EQ(compteurs.imagesEcrites, cas.vers);
    EXPECT_EQ(compteurs.imagesPerdues, cas.perdues);
    // The sender takes all it is given here: every loss is beyond the copy.
    EXPECT_EQ(compteurs.imagesAuDelaDeLaCopie, cas.perdues);
    EXPECT_EQ(compteurs.imagesRefuseesParLEnvoi, 0);
    EXPECT_EQ(compteurs.imagesEcartees, cas.ecartees);
    EXPECT_EQ(envoi->appels(), cas.vers > 0 ? 1 : 0);
    const auto recu = envoi->echantillons();
    const std::uint32_t canaux = std::max(cas.canaux, 1u);
    for (std::int64_t i = 0; i < cas.vers; ++i) {
        const auto image = static_cast<std::size_t>(i) * canaux;
        ASSERT_EQ(recu[2 * i], donnees[image]) << "image " << i;
        ASSERT_EQ(recu[2 * i + 1], donnees[canaux == 1 ? image : image + 1]) << "image " << i;
    }
    // Metered whether or not it went to the sender: the copied frames when the sender was closed too.
    EXPECT_EQ(compteurs.crete > 0, cas.vers + cas.ecartees > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Capture, Dispositions,
    testing::Values(
        Disposition{"mono", 1, 20000 * 4, true, 16384, 3616, 0},
        Disposition{"monoFermee", 1, 20000 * 4, false, 0, 0, 20000},
        Disposition{"sansCanalDeclare", 0, 512 * 4, true, 512, 0, 0},
        Disposition{"stereoSansLimite", 2, 20000 * 8, true, 20000, 0, 0},
        Disposition{"quatreCanaux", 4, 1000 * 16, true, 1000, 0, 0},
        Disposition{"sixCanauxAuDelaDuTampon", 6, 17000 * 24, true, 16384, 616, 0},
        Disposition{"imageIncomplete", 2, 100 * 8 + 5, true, 100, 0, 0},
        Disposition{"moinsDUneImage", 4, 12, true, 0, 0, 0},
        Disposition{"stereoFermee", 2, 300 * 8, false, 0, 0, 300}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST(VoieCapture, UnCycleSansDonneesNeCompteRien) {
    auto envoi = std::make_shared<EnvoiAudioEnregistreur>(10);
    VoieCapture voie(envoi);
    const float echantillon = 0.5f;
    voie.recois(nullptr, 8);
    voie.recois(&echantillon, 0);
    EXPECT_EQ(voie.compteurs(48000), CompteursCapture{48000});
}

TEST(VoieCapture, CeQueLeDestinataireRefuseOuQueLeServeurSauteEstPerduEtLOuvertureLeLaissePasser) {
    auto envoi = std::make_shared<EnvoiAudioEnregistreur>(10000, 100);
    VoieCapture voie(envoi);
    std::vector<float> stereo(2 * 512, 0.25f);
    voie.ecriture(false);
    voie.recois(stereo.data(), stereo.size() * 4);
    // Skipped by the server while closed: set aside like the rest.
    voie.saute(300);
    voie.ecriture(true);
    voie.recois(stereo.data(), stereo.size() * 4);
    // Skipped while open: lost, and told apart.
    voie.saute(1024);
    const auto compteurs = voie.compteurs(44100);
    EXPECT_EQ(compteurs.appels, 2);
    EXPECT_EQ(compteurs.imagesEcartees, 512 + 300);
    EXPECT_EQ(compteurs.imagesEcrites, 100);
    EXPECT_EQ(envoi->images(), 100);
    EXPECT_EQ(compteurs.imagesPerdues, 412 + 1024);
    EXPECT_EQ(compteurs.imagesRefuseesParLEnvoi, 412);
    EXPECT_EQ(compteurs.imagesSauteesParLeServeur, 1024);
    EXPECT_GE(compteurs.dureeMaxEcritMicrosecondes, 0);
}

TEST(VoieCapture, LeNiveauSuitLaFenetreDUneSecondeEtLaCreteResteLaPlusHaute) {
    auto envoi = std::make_shared<EnvoiAudioEnregistreur>(200000);
    VoieCapture voie(envoi);
    voie.regleFormat(2, 44100);
    // Digital silence: no logarithm of zero.
    std::vector<float> silence(2 * 44100, 0.0f);
    voie.recois(silence.data(), silence.size() * 4);
    auto compteurs = voie.compteurs(44100);
    EXPECT_EQ(compteurs.niveauDBFS, -200);
    EXPECT_EQ(compteurs.crete, 0);
    EXPECT_EQ(compteurs.creteDBFS, -200);

    // 88199 samples: one short of the window at 44100 Hz, so still the silent window's level.
    std::vector<float> demi(88199 - 1, 0.5f);
    voie.recois(demi.data(), demi.size() * 4);
    EXPECT_EQ(voie.compteurs(44100).niveauDBFS, -200);
    std::vector<float> fin(2, 0.5f);
    voie.recois(fin.data(), fin.size() * 4);
    compteurs = voie.compteurs(44100);
    EXPECT_NEAR(compteurs.niveauDBFS, 20 * std::log10(0.5), 1e-3);
    EXPECT_FLOAT_EQ(compteurs.crete, 0.5);
    EXPECT_NEAR(compteurs.creteDBFS, 20 * std::log10(0.5), 1e-9);

    std::vector<float> pic{-0.75f, 0.1f};
    voie.recois(pic.data(), pic.size() * 4);
    std::vector<float> faible(2 * 1000, 0.01f);
    voie.recois(faible.data(), faible.size() * 4);
    EXPECT_FLOAT_EQ(voie.compteurs(44100).crete, 0.75);
}

} // namespace

// The recording that stops coming, on virtual time: a wait between two runs beyond the half second the
// sender waits for its input is a stop, the time beyond that half second is the silence the rooms got, and
// it counts among the lost frames; a stop going on counts up to the reading of the counters, and no further
// than the end of the reading. Waits while writing is closed are no stop. Frames the server then says it
// dropped, within 3 s of the stop's end, are lost only beyond the stop's silence.
TEST(VoieCapture, UnEnregistrementQuiNeVientPlusCompteLeSilenceDesPieces) {
    using namespace std::chrono_literals;
    AuralinTests::TempsVirtuel temps(AuralinTests::TempsVirtuel::Dehors::aucun);
    auto envoi = std::make_shared<EnvoiAudioEnregistreur>(200000);
    VoieCapture voie(envoi);
    voie.regleFormat(2, 48000);
    const std::vector<float> run(2 * 480, 0.25f);
    const auto recois = [&](Duree apres) {
        temps.avance(apres);
        voie.recois(run.data(), run.size() * 4);
    };
    // Runs every 100 ms for that long.
    const auto joue = [&](Duree duree) {
        for (auto t = 0ms; t < duree; t += 100ms)
            recois(100ms);
    };
    recois(0ms);
    recois(100ms);
    recois(500ms); // at the bound: no stop
    EXPECT_EQ(voie.compteurs(48000).arretsEnregistrement, 0);
    recois(1500ms);
    auto c = voie.compteurs(48000);
    EXPECT_EQ(c.arretsEnregistrement, 1);
    EXPECT_EQ(c.dureeArrets, Duree(1500ms));
    EXPECT_EQ(c.arretEnCours, Duree::zero());
    EXPECT_EQ(c.imagesSansEnregistrement, 48000);
    EXPECT_EQ(c.imagesPerdues, 48000);

    // The server then says it dropped 60000 frames: 48000 of them were the stop's silence. Later, a skip is
    // lost whole.
    joue(1s);
    voie.saute(60000);
    c = voie.compteurs(48000);
    EXPECT_EQ(c.imagesSauteesParLeServeur, 60000);
    EXPECT_EQ(c.imagesPerdues, 60000);
    joue(3s);
    voie.saute(100);
    EXPECT_EQ(voie.compteurs(48000).imagesPerdues, 60100);

    // Closed, a wait is no stop.
    voie.ecriture(false);
    recois(2s);
    voie.ecriture(true);
    EXPECT_EQ(voie.compteurs(48000).arretsEnregistrement, 1);

    // A stop going on, counted as far as the counters are read, then no further than the reading's end.
    temps.avance(2s);
    c = voie.compteurs(48000);
    EXPECT_EQ(c.arretsEnregistrement, 2);
    EXPECT_EQ(c.arretEnCours, Duree(2s));
    EXPECT_EQ(c.imagesPerdues, 60100 + 72000);
    voie.termine();
    temps.avance(5s);
    recois(0ms); // the teardown's last run
    c = voie.compteurs(48000);
    EXPECT_EQ(c.arretsEnregistrement, 2);
    EXPECT_EQ(c.arretEnCours, Duree::zero());
    EXPECT_EQ(c.dureeArrets, Duree(3500ms));
    EXPECT_EQ(c.imagesSansEnregistrement, 48000 + 72000);
}
