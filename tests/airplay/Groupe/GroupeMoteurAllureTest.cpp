#include "tests/airplay/Groupe/AnalyseFrequences.hpp"
#include "tests/airplay/Groupe/MoteurFactice.hpp"
#include "tests/airplay/Groupe/SignalEssai.hpp"
#include "tests/commun/CaptureJournal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace AuralinAirPlay;
using namespace AuralinTests;
using namespace std::chrono_literals;

namespace {

// The capture's runs: 100 ms at 44.1 kHz.
constexpr std::int64_t run = 4410;
constexpr double frequence = SignalEssai::frequence;
// The log's lines at the start and the end of a following.
constexpr std::string_view debutSuivi = "la ligne de temps suit son allure";
constexpr std::string_view finSuivi = "pompe : suivi de l'allure de l'entrée terminé";

enum class Suivi { aucun, jusquAuBout, termine };

struct Allure {
    const char* nom;
    SignalEssai::Genre signal;
    Suivi suivi;
    // The input's period over the timeline's.
    double periode = 1;
    // From 10 s on, every run comes this much later (PipeWire going on a graph cycle later).
    Auralin::Duree decalage{};
    // The run at 10 s alone comes this much later.
    Auralin::Duree retardUnique{};
    // Every run comes up to this much late, drawn.
    Auralin::Duree gigue{};
    // Written at the start, the runs coming from a period later: the input stands that much ahead of the
    // timeline from the start.
    std::int64_t avanceDepart = 0;
    Auralin::Duree duree = 60s;
};

// What a run of the pump left.
struct Ecoute {
    GroupeCompteursPompe compteurs;
    std::string journal;
    // The output as the PCM room got it, interleaved.
    std::vector<std::int16_t> son;
    // Per block, when it left (since the start) and how late.
    std::vector<std::pair<Auralin::Duree, Auralin::Duree>> departs;
    std::vector<std::uint32_t> horodatages;
};

constexpr auto instantDecale = 10s;

Ecoute joue(const Allure& allure) {
    MoteurFactice banc;
    auto salon = banc.sortie("G");
    salon->gardeLeSon = true;
    banc.allume("salon", {salon});
    banc.lanceCommande(banc.moteur->demarre(FormatEntree{.frequence = frequence, .canaux = 2}));
    SignalEssai signal(allure.signal);
    CaptureJournal journal;
    const auto debut = banc.temps.maintenant();
    const auto periode = std::chrono::duration_cast<Auralin::Duree>(100ms * allure.periode);
    std::mt19937 generateur(57);
    std::uniform_int_distribution<Auralin::Duree::rep> gigue(0, allure.gigue.count());
    if (allure.avanceDepart > 0) signal.ecris(*banc.tampon, allure.avanceDepart);
    for (std::int64_t k = allure.avanceDepart > 0 ? 1 : 0;; ++k) {
        const auto prevu = k * periode;
        const auto arrivee = prevu + (prevu >= instantDecale ? allure.decalage : Auralin::Duree{}) +
                             (k == instantDecale / 100ms ? allure.retardUnique : Auralin::Duree{}) +
                             Auralin::Duree(gigue(generateur));
        if (prevu > allure.duree) break;
        banc.temps.avanceJusqua(std::max(debut + arrivee, banc.temps.maintenant()));
        signal.ecris(*banc.tampon, run);
    }
    Ecoute ecoute;
    ecoute.compteurs = banc.lanceAppel(banc.moteur->compteursPompe())->valeur();
    ecoute.journal = journal.texte();
    ecoute.son = std::move(salon->son);
    const auto& horloge = *banc.moteur->horloge();
    for (std::size_t i = 0; i < salon->blocs.size(); ++i) {
        const auto depart = salon->arrivees[i];
        ecoute.departs.emplace_back(depart - debut, depart - horloge.instantEnvoi(salon->blocs[i], depart));
    }
    ecoute.horodatages = salon->blocs;
    banc.lanceCommande(banc.moteur->arrete());
    return ecoute;
}

std::int64_t occurrences(const std::string& texte, std::string_view motif) {
    std::int64_t n = 0;
    for (auto i = texte.find(motif); i != std::string::npos; i = texte.find(motif, i + 1))
        ++n;
    return n;
}

// Whether output frame `k` is input frame `k + decalage`, as the PCM block carries it.
bool memeImage(const Ecoute& e, const SignalEssai& signal, std::int64_t k, std::int64_t decalage) {
    const auto i = k + decalage;
    return i >= 0 && e.son[static_cast<std::size_t>(2 * k)] == signal.en16Bits(i, 0) &&
           e.son[static_cast<std::size_t>(2 * k + 1)] == signal.en16Bits(i, 1);
}

// The input frame less the output frame, where the output carries the input bit for bit over 2,048 frames
// from output frame `k`.
std::optional<std::int64_t> decalageA(const Ecoute& e, const SignalEssai& signal, std::int64_t k) {
    for (std::int64_t d = -20000; d <= 20000; ++d) {
        std::int64_t j = 0;
        while (j < 2048 && memeImage(e, signal, k + j, d))
            ++j;
        if (j == 2048) return d;
    }
    return std::nullopt;
}

// How many output frames from `k` on (`sens` 1) or back (`sens` -1) carry the input bit for bit at
// `decalage`.
std::int64_t memeSon(const Ecoute& e, const SignalEssai& signal, std::int64_t k, std::int64_t decalage,
                     int sens) {
    const auto images = static_cast<std::int64_t>(e.son.size() / 2);
    std::int64_t n = 0;
    for (auto j = k; j >= 0 && j < images && memeImage(e, signal, j, decalage); j += sens)
        ++n;
    return n;
}

void PrintTo(const Allure& allure, std::ostream* flux) {
    *flux << allure.nom;
}

class AllureEntree : public ::testing::TestWithParam<Allure> {};

// The capture's input comes at a pace a little off the timeline's: a sound card's clock 200 ppm faster or
// slower than the system's, PipeWire going on a graph cycle (43 ms) later for good, one run late, or runs
// that come at the timeline's pace with 0 to 40 ms of jitter. The pump follows the pace where the input's
// lead calls for it, reading the input up to 0.1 % faster or slower through a band-limited resampler: no
// silence goes in, nothing is skipped, the timestamps run on, and what a listener hears is measured on real
// signals. On tones (1 kHz left, 5 kHz right), over every 0.37 s of output: the tone's frequency stays within
// 0.1 % of the input's, and everything more than 2 % away from it stays at least 70 dB below it at 1 kHz and
// 60 dB at 5 kHz, entering and leaving the following included. On a sweep and noise (nothing above 10 kHz),
// over every 93 ms: no more than -70 dB of energy shows above 10 kHz (a click, a jump or a frame lost or
// repeated would), and the output is the input bit for bit wherever the pump does not follow it: from the
// start until a following, and again once it ended, the input's frames then standing as many frames later as
// it added.
TEST_P(AllureEntree, LaPompeSuitSansQueLOnLEntende) {
    const auto& allure = GetParam();
    const auto e = joue(allure);
    const SignalEssai signal(allure.signal);
    const auto& c = e.compteurs;
    const auto images = static_cast<std::int64_t>(e.son.size() / 2);
    ASSERT_GT(images, static_cast<std::int64_t>(frequence * 25));

    EXPECT_EQ(c.blocsDeSilence, 0);
    EXPECT_EQ(c.imagesSautees, 0);
    EXPECT_EQ(c.recalages, 0);
    EXPECT_EQ(c.imagesLues + c.imagesEnAttente, c.imagesEcrites);
    for (std::size_t i = 1; i < e.horodatages.size(); ++i)
        ASSERT_EQ(e.horodatages[i] - e.horodatages[i - 1], 352U) << i;

    const auto debuts = occurrences(e.journal, debutSuivi);
    const auto fins = occurrences(e.journal, finSuivi);
    switch (allure.suivi) {
    case Suivi::aucun:
        EXPECT_EQ(debuts, 0) << e.journal;
        break;
    case Suivi::jusquAuBout:
        EXPECT_EQ(debuts, 1) << e.journal;
        EXPECT_EQ(fins, 0) << e.journal;
        break;
    case Suivi::termine:
        EXPECT_EQ(debuts, 1) << e.journal;
        EXPECT_EQ(fins, 1) << e.journal;
        break;
    }
    // A handful of late blocks a minute at most; a graph cycle later, blocks leave late until the following
    // made up for it, and none from a minute on.
    if (allure.decalage == Auralin::Duree{}) {
        EXPECT_LE(c.blocsEnRetard, 5 * std::chrono::ceil<std::chrono::minutes>(allure.duree).count());
    } else {
        for (const auto& [depart, retard] : e.departs)
            if (depart > instantDecale + 60s) {
                ASSERT_LE(retard, GroupePompe::retardNotable) << depart.count();
            }
    }

    if (allure.signal == SignalEssai::Genre::tons) {
        // The drift followed: over the last 30 s, the ratio stands at the drift on average.
        const double derive = 1 / allure.periode - 1;
        double somme = 0;
        int fenetres = 0;
        constexpr std::int64_t taille = 16384;
        AnalyseStereo analyse(taille, frequence);
        for (std::int64_t debut = 0; debut + taille <= images; debut += taille / 2) {
            const auto spectres = analyse.spectres(e.son, static_cast<std::size_t>(debut));
            const auto gauche = ton(spectres[0], SignalEssai::tonGauche);
            const auto droite = ton(spectres[1], SignalEssai::tonDroite);
            const auto instant = static_cast<double>(debut) / frequence;
            ASSERT_NEAR(gauche.frequence / SignalEssai::tonGauche, 1, 0.00101) << instant;
            ASSERT_NEAR(droite.frequence / SignalEssai::tonDroite, 1, 0.00101) << instant;
            ASSERT_GE(gauche.reste, 70) << instant;
            ASSERT_GE(droite.reste, 60) << instant;
            if (debut + taille > images - static_cast<std::int64_t>(30 * frequence)) {
                somme += gauche.frequence / SignalEssai::tonGauche - 1;
                ++fenetres;
            }
        }
        if (allure.suivi == Suivi::jusquAuBout) {
            EXPECT_NEAR(somme / fenetres, derive, 50e-6);
        }
        return;
    }

    constexpr std::int64_t taille = 4096;
    AnalyseStereo analyse(taille, frequence);
    for (std::int64_t debut = 0; debut + taille <= images; debut += taille / 2) {
        const auto spectres = analyse.spectres(e.son, static_cast<std::size_t>(debut));
        const auto instant = static_cast<double>(debut) / frequence;
        ASSERT_GE(dessousAuDela(spectres[0], 10000), 70) << instant;
        ASSERT_GE(dessousAuDela(spectres[1], 10000), 70) << instant;
    }
    const auto auDebut = decalageA(e, signal, 0);
    ASSERT_TRUE(auDebut);
    const auto depuisLeDebut = memeSon(e, signal, 0, *auDebut, 1);
    if (allure.suivi == Suivi::aucun) {
        EXPECT_EQ(depuisLeDebut, images);
        return;
    }
    // Bit for bit until the following starts, and again from its end to the end of the run.
    const auto aLaFin = decalageA(e, signal, images - 2048);
    ASSERT_TRUE(aLaFin);
    const auto jusquALaFin = memeSon(e, signal, images - 1, *aLaFin, -1);
    EXPECT_GE(depuisLeDebut, static_cast<std::int64_t>(frequence * 2));
    if (allure.decalage > Auralin::Duree{}) {
        EXPECT_GE(depuisLeDebut, static_cast<std::int64_t>(frequence * 10));
    }
    EXPECT_GE(jusquALaFin, static_cast<std::int64_t>(frequence * 10));
    EXPECT_EQ(*auDebut - *aLaFin, c.imagesAjoutees - c.imagesRetirees);
}

using Genre = SignalEssai::Genre;

INSTANTIATE_TEST_SUITE_P(
    Allures, AllureEntree,
    ::testing::Values(
        // Started 180 ms ahead, as after a late first read, so that the lead nears the backlog cut within
        // seconds rather than the seven minutes a drift of 200 ppm takes from a timeline set close.
        Allure{.nom = "PlusRapideDe200ppm",
               .signal = Genre::tons,
               .suivi = Suivi::jusquAuBout,
               .periode = 0.9998,
               .avanceDepart = 7938,
               .duree = 150s},
        Allure{.nom = "PlusLenteDe200ppm",
               .signal = Genre::tons,
               .suivi = Suivi::jusquAuBout,
               .periode = 1.0002,
               .duree = 150s},
        Allure{.nom = "UnCycleDuGraphePlusTard",
               .signal = Genre::tons,
               .suivi = Suivi::termine,
               .decalage = 43ms,
               .duree = 75s},
        Allure{.nom = "UnCycleDuGraphePlusTardBalayageEtBruit",
               .signal = Genre::balayageEtBruit,
               .suivi = Suivi::termine,
               .decalage = 43ms,
               .duree = 75s},
        Allure{.nom = "UneRunEnRetard",
               .signal = Genre::balayageEtBruit,
               .suivi = Suivi::aucun,
               .retardUnique = 50ms,
               .duree = 30s},
        Allure{.nom = "ALAllureAvecDeLaGigue",
               .signal = Genre::balayageEtBruit,
               .suivi = Suivi::termine,
               .gigue = 40ms,
               .duree = 60s}),
    [](const auto& info) { return std::string(info.param.nom); });

} // namespace
