#include "tests/airplay/Groupe/AnalyseFrequences.hpp"
#include "tests/airplay/Groupe/ArriveesPulseAudio.hpp"
#include "tests/airplay/Groupe/EcouteAllure.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

using namespace AuralinAirPlay;
using namespace AuralinTests;
using namespace std::chrono_literals;

namespace {

enum class Suivi {
    aucun,       // never followed
    jusquAuBout, // one following, to the end of the run
    termine,     // one following, which ends
    auDela,      // one following at the bound, the drift beyond it
};

struct Allure {
    const char* nom;
    SignalEssai::Genre signal;
    Suivi suivi;
    CadenceEntree cadence;
};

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

// Where the output's last sound starts: past its last stretch of a block or more of silence, 0 without one.
std::int64_t debutDuDernierSon(const Ecoute& e) {
    const auto images = static_cast<std::int64_t>(e.son.size() / 2);
    std::int64_t debut = 0, silencieuses = 0;
    for (std::int64_t j = 0; j < images; ++j) {
        const bool silence = e.son[2 * j] == 0 && e.son[2 * j + 1] == 0;
        if (!silence && silencieuses >= 352) debut = j;
        silencieuses = silence ? silencieuses + 1 : 0;
    }
    return debut;
}

void PrintTo(const Allure& allure, std::ostream* flux) {
    *flux << allure.nom;
}

class AllureEntree : public ::testing::TestWithParam<Allure> {};

// The capture's input comes at a pace a little off the timeline's: a sound card's clock 50 to 200 ppm faster
// or slower than the system's (at 48 kHz on PipeWire's graph cycles of 2048 frames too, the runs then coming
// in bursts), PipeWire going on a graph cycle (43 ms) later for good, one run late, or runs that come at the
// timeline's pace with 0 to 40 ms of jitter. The pump follows the pace where the input's lead calls for it,
// reading the input up to 0.1 % faster or slower through a band-limited resampler, and a drift for as long as
// it lasts, in one following: no silence goes in, nothing is skipped, the timestamps run on, and what a
// listener hears is measured on real signals. On tones (1 kHz left, 5 kHz right), over every 0.37 s of
// output: the tone's frequency stays within 0.1 % of the input's, and everything more than 2 % away from it
// stays at least 70 dB below it at 1 kHz and 60 dB at 5 kHz, entering and leaving the following included. On
// a sweep and noise (nothing above 10 kHz), over every 93 ms: no more than -70 dB of energy shows above 10
// kHz (a click, a jump or a frame lost or repeated would), and the output is the input bit for bit wherever
// the pump does not follow it: from the start until a following, and again once it ended, the input's frames
// then standing as many frames later as it added.
//
// An input 0.3 % faster or 1 % slower cannot be followed: the log says so 10 s after the following started,
// and the pump reads it at the bound its own way throughout, the backlog cuts (faster) or the silences
// (slower, once its blocks would leave half the latency late: 86 s in) notwithstanding.
TEST_P(AllureEntree, LaPompeSuitSansQueLOnLEntende) {
    const auto& allure = GetParam();
    const auto& cadence = allure.cadence;
    const auto e = joue(cadence, allure.signal, true);
    const SignalEssai signal(allure.signal);
    const auto& c = e.compteurs;
    // The rooms play 44.1 kHz: a 48 kHz input goes through the producers' conversion, so that its tones come
    // out higher, and never bit for bit.
    constexpr double frequence = HorlogeCommune::frequence;
    const double echelle = cadence.frequence / SignalEssai::frequence;
    const auto images = static_cast<std::int64_t>(e.son.size() / 2);
    ASSERT_GT(images, static_cast<std::int64_t>(frequence * 25));

    EXPECT_EQ(c.recalages, 0);
    EXPECT_EQ(c.imagesLues + c.imagesSautees + c.imagesEnAttente, c.imagesEcrites);
    for (std::size_t i = 1; i < e.horodatages.size(); ++i)
        ASSERT_EQ(e.horodatages[i] - e.horodatages[i - 1], 352U) << i;

    const auto debuts = occurrences(e.journal, debutSuivi);
    const auto fins = occurrences(e.journal, finSuivi);
    const auto auDela = occurrences(e.journal, auDelaSuivi);
    EXPECT_EQ(debuts, allure.suivi == Suivi::aucun ? 0 : 1) << e.journal;
    EXPECT_EQ(fins, allure.suivi == Suivi::termine ? 1 : 0) << e.journal;
    const auto minutes = std::chrono::ceil<std::chrono::minutes>(cadence.duree).count();
    if (allure.suivi == Suivi::auDela) {
        EXPECT_GE(auDela, 1) << e.journal;
        const auto suivi = instantDe(e.journal, debutSuivi);
        const auto dit = instantDe(e.journal, auDelaSuivi);
        ASSERT_TRUE(suivi && dit) << e.journal;
        EXPECT_LE(*dit - *suivi, 12) << e.journal;
        if (cadence.derive() > 0) {
            // Each cut leaves the lead the timeline wants: the blocks do not wait for the runs after it.
            EXPECT_EQ(c.imagesAjoutees, 0);
            EXPECT_GT(c.imagesSautees, 0);
            EXPECT_EQ(c.blocsDeSilence, 0);
            EXPECT_LE(c.blocsEnRetard, 5 * minutes);
        } else {
            EXPECT_EQ(c.imagesRetirees, 0);
            EXPECT_GT(c.blocsDeSilence, 0);
            EXPECT_EQ(c.imagesSautees, 0);
        }
        return;
    }
    EXPECT_EQ(auDela, 0) << e.journal;
    EXPECT_EQ(c.blocsDeSilence, 0);
    EXPECT_EQ(c.imagesSautees, 0);
    // A handful of late blocks a minute at most. A graph cycle later, blocks leave late until the following
    // made up for it, and on graph cycles from the start until it stood the timeline far enough behind their
    // bursts (as at the timeline's own pace): none from a minute on.
    std::optional<Auralin::Duree> calme;
    if (cadence.decalage > Auralin::Duree{}) calme = CadenceEntree::instantDecale + 60s;
    if (cadence.cycle > 0) calme = 60s;
    if (!calme) {
        EXPECT_LE(c.blocsEnRetard, 5 * minutes);
    } else {
        for (const auto& [depart, retard] : e.departs)
            if (depart > *calme) {
                ASSERT_LE(retard, GroupePompe::retardNotable) << depart.count();
            }
    }

    if (allure.signal == SignalEssai::Genre::tons) {
        // The drift followed: over the last 30 s, the ratio stands at the drift on average.
        double somme = 0;
        int fenetres = 0;
        constexpr std::int64_t taille = 16384;
        AnalyseStereo analyse(taille, frequence);
        for (std::int64_t debut = 0; debut + taille <= images; debut += taille / 2) {
            const auto spectres = analyse.spectres(e.son, static_cast<std::size_t>(debut));
            const auto gauche = ton(spectres[0], SignalEssai::tonGauche * echelle);
            const auto droite = ton(spectres[1], SignalEssai::tonDroite * echelle);
            const auto instant = static_cast<double>(debut) / frequence;
            ASSERT_NEAR(gauche.frequence / (SignalEssai::tonGauche * echelle), 1, 0.00101) << instant;
            ASSERT_NEAR(droite.frequence / (SignalEssai::tonDroite * echelle), 1, 0.00101) << instant;
            ASSERT_GE(gauche.reste, 70) << instant;
            ASSERT_GE(droite.reste, 60) << instant;
            if (debut + taille > images - static_cast<std::int64_t>(30 * frequence)) {
                somme += gauche.frequence / (SignalEssai::tonGauche * echelle) - 1;
                ++fenetres;
            }
        }
        if (allure.suivi == Suivi::jusquAuBout) {
            EXPECT_NEAR(somme / fenetres, cadence.derive(), 50e-6);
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
    EXPECT_GE(depuisLeDebut, static_cast<std::int64_t>(frequence * 2));
    if (cadence.decalage > Auralin::Duree{}) {
        EXPECT_GE(depuisLeDebut, static_cast<std::int64_t>(frequence * 10));
    }
    if (allure.suivi == Suivi::jusquAuBout) return;
    const auto aLaFin = decalageA(e, signal, images - 2048);
    ASSERT_TRUE(aLaFin);
    const auto jusquALaFin = memeSon(e, signal, images - 1, *aLaFin, -1);
    EXPECT_GE(jusquALaFin, static_cast<std::int64_t>(frequence * 10));
    EXPECT_EQ(*auDebut - *aLaFin, c.imagesAjoutees - c.imagesRetirees);
}

using Genre = SignalEssai::Genre;

INSTANTIATE_TEST_SUITE_P(
    Allures, AllureEntree,
    ::testing::Values(
        // Started 180 ms ahead, as after a late first read, so that the lead nears the backlog cut within
        // seconds rather than the seven minutes a drift of 200 ppm takes from a timeline set close.
        Allure{"PlusRapideDe200ppm",
               Genre::tons,
               Suivi::jusquAuBout,
               {.periode = 0.9998, .avanceDepart = 7938, .duree = 150s}},
        Allure{"PlusLenteDe200ppm", Genre::tons, Suivi::jusquAuBout, {.periode = 1.0002, .duree = 150s}},
        // A graph cycle later on a sound card 50 ppm slow: the shift starts the following at 12 s (from a
        // timeline set close, 50 ppm takes six minutes to make blocks wait), and a following that ended while
        // the drift lasts would end within a minute of the shift made up.
        Allure{"PlusLenteDe50ppmUnCycleDuGraphePlusTard",
               Genre::tons,
               Suivi::jusquAuBout,
               {.periode = 1 + 50e-6, .decalage = 43ms, .duree = 120s}},
        Allure{"PlusLenteDe150ppmCycles2048",
               Genre::tons,
               Suivi::jusquAuBout,
               {.frequence = 48000, .periode = 1 + 150e-6, .cycle = 2048, .duree = 150s}},
        Allure{"UnCycleDuGraphePlusTard", Genre::tons, Suivi::termine, {.decalage = 43ms, .duree = 160s}},
        Allure{"UnCycleDuGraphePlusTardBalayageEtBruit",
               Genre::balayageEtBruit,
               Suivi::termine,
               {.decalage = 43ms, .duree = 160s}},
        Allure{
            "UneRunEnRetard", Genre::balayageEtBruit, Suivi::aucun, {.arrets = {{10s, 50ms}}, .duree = 30s}},
        Allure{
            "ALAllureAvecDeLaGigue", Genre::balayageEtBruit, Suivi::termine, {.gigue = 40ms, .duree = 130s}},
        // Started near the backlog cut, so that the lead passes it at 24 s and again at 92 s.
        Allure{"PlusRapideDe3000ppm",
               Genre::tons,
               Suivi::auDela,
               {.periode = 1 - 3000e-6, .avanceDepart = 7938, .duree = 100s}},
        Allure{"PlusLenteDe1Pourcent", Genre::tons, Suivi::auDela, {.periode = 1.01, .duree = 100s}}),
    [](const auto& info) { return std::string(info.param.nom); });

struct Arrets {
    const char* nom;
    CadenceEntree cadence;
    // Whether the lead the stalls or steps leave has the pump follow the input at all.
    bool suivi = true;
};

void PrintTo(const Arrets& arrets, std::ostream* flux) {
    *flux << arrets.nom;
}

class ArretsEntree : public ::testing::TestWithParam<Arrets> {};

// Stalls of a loaded machine, with no drift: runs held 50 to 300 ms then coming at once, one, three a few
// seconds apart, or one every six to nine seconds for two minutes; or PipeWire going a graph cycle later
// again and again, 1 to 3 s apart. The pump follows the input at the bound meanwhile (after a graph cycle
// later, whose lead it makes up over 40 s, or the lead the steps leave), and does with the stalls what it
// does, but the log never says that the input drifts beyond what can be followed. A stall shorter than the
// wait for input that stopped coming is waited through: what it held back is sent late, none of it cut, no
// silence in its place.
TEST_P(ArretsEntree, UnArretNEstPasUneDeriveAuDela) {
    const auto e = joue(GetParam().cadence, SignalEssai::Genre::balayageEtBruit, false);
    if (GetParam().suivi) {
        EXPECT_GE(occurrences(e.journal, debutSuivi), 1) << e.journal;
    }
    EXPECT_EQ(occurrences(e.journal, auDelaSuivi), 0) << e.journal;
    const auto& arrets = GetParam().cadence.arrets;
    if (!arrets.empty() && std::all_of(arrets.begin(), arrets.end(), [](const CadenceEntree::Arret& arret) {
            return arret.duree < EnvoiAudio::arretEntree;
        })) {
        EXPECT_EQ(e.compteurs.blocsDeSilence, 0) << e.journal;
        EXPECT_EQ(e.compteurs.imagesSautees, 0) << e.journal;
    }
}

// From 17 s on, every six to nine seconds, stalls of 50 to 300 ms.
std::vector<CadenceEntree::Arret> machineChargee() {
    constexpr std::array<std::chrono::milliseconds, 8> durees{50ms,  120ms, 200ms, 80ms,
                                                              300ms, 150ms, 60ms,  250ms};
    std::vector<CadenceEntree::Arret> arrets;
    auto instant = Auralin::Duree(17s);
    for (std::size_t i = 0; instant < 140s; ++i, instant += 6s + (i % 4) * 1037ms)
        arrets.push_back({instant, durees[i % durees.size()]});
    return arrets;
}

// Runs of 100 ms at the timeline's pace, each a graph cycle (43 ms) later from every change of PipeWire's
// graph on, from 10 s to 40 s at irregular instants 1 to 3 s apart: another program's streams starting and
// ending.
std::vector<CadenceEntree::Ecriture> changementsIrreguliers() {
    constexpr std::array<std::chrono::milliseconds, 8> entre{1617ms, 1079ms, 1926ms, 1191ms,
                                                             2484ms, 2598ms, 1972ms, 1805ms};
    std::vector<CadenceEntree::Ecriture> ecritures;
    std::chrono::microseconds changement = 10s, retard{};
    std::size_t i = 0;
    for (std::chrono::microseconds prevu = 100ms; prevu <= 60s; prevu += 100ms) {
        for (; changement <= prevu && changement < 40s; changement += entre[i++ % entre.size()])
            retard += 43ms;
        ecritures.push_back({prevu + retard, 4410});
    }
    return ecritures;
}

INSTANTIATE_TEST_SUITE_P(
    Arrets, ArretsEntree,
    ::testing::Values(
        Arrets{"UnDe100msALaBorne", {.decalage = 43ms, .arrets = {{25s, 100ms}}, .duree = 60s}},
        Arrets{"TroisDe100msALaBorne",
               {.decalage = 43ms, .arrets = {{20s, 100ms}, {26s, 100ms}, {33s, 100ms}}, .duree = 60s}},
        Arrets{"UneMachineChargee", {.arrets = machineChargee(), .duree = 150s}, false},
        Arrets{"UneMachineChargeeSurLesCyclesDuGraphe",
               {.frequence = 48000, .cycle = 2048, .arrets = machineChargee(), .duree = 150s}},
        Arrets{"DesChangementsDuGrapheIrreguliers", {.ecritures = changementsIrreguliers()}}),
    [](const auto& info) { return std::string(info.param.nom); });

} // namespace

namespace {

// Another program started ten times in a row while the capture runs on PipeWire: each start changes the
// graph's quantum, PipeWire drops a graph cycle of what the capture sink plays, and its runs come 43 ms later
// each time, for good. The pump waits for input that still comes rather than filling its place with
// silence: no silence goes in and nothing is cut, the sweep and noise show nothing above their band (a gap
// or a click would), the blocks leave late by no more than the steps made, within half the latency, and the
// following stands the timeline back behind the input, whose blocks leave less late once the steps end.
TEST(AllureEntree, DesChangementsDuGrapheEnRafaleNeLaissentPasDeTrou) {
    const CadenceEntree cadence{
        .decalage = 43ms, .changements = 10, .entreChangements = 3300ms, .duree = 60s};
    const auto e = joue(cadence, SignalEssai::Genre::balayageEtBruit, true);
    const auto& c = e.compteurs;
    EXPECT_EQ(c.blocsDeSilence, 0);
    EXPECT_EQ(c.imagesSautees, 0);
    EXPECT_EQ(c.recalages, 0);
    EXPECT_EQ(occurrences(e.journal, debutSuivi), 1) << e.journal;
    EXPECT_EQ(occurrences(e.journal, auDelaSuivi), 0) << e.journal;
    for (std::size_t i = 1; i < e.horodatages.size(); ++i)
        ASSERT_EQ(e.horodatages[i] - e.horodatages[i - 1], 352U) << i;

    Auralin::Duree pire{}, pireALaFin{};
    for (const auto& [depart, retard] : e.departs) {
        pire = std::max(pire, retard);
        if (depart > cadence.duree - 5s) pireALaFin = std::max(pireALaFin, retard);
    }
    EXPECT_LE(pire, cadence.decalage * cadence.changements);
    EXPECT_GT(pire, GroupePompe::retardNotable);
    EXPECT_LT(pireALaFin, pire);

    constexpr std::int64_t taille = 4096;
    AnalyseStereo analyse(taille, HorlogeCommune::frequence);
    const auto images = static_cast<std::int64_t>(e.son.size() / 2);
    for (std::int64_t debut = 0; debut + taille <= images; debut += taille / 2) {
        const auto spectres = analyse.spectres(e.son, static_cast<std::size_t>(debut));
        const auto instant = static_cast<double>(debut) / HorlogeCommune::frequence;
        ASSERT_GE(dessousAuDela(spectres[0], 10000), 70) << instant;
        ASSERT_GE(dessousAuDela(spectres[1], 10000), 70) << instant;
    }
}

// A capture's start as PulseAudio hands it: a partial first fragment, then fragments in uneven bursts whose
// frames come up to 140 ms behind the first one's pace for the first seconds. That lateness is the server's
// way, not a drift: the timeline allows for it from its first block on, so that no block waits for its input,
// no following starts, no silence goes in, and the room plays the input bit for bit from its first frame.
// The same when the input comes again so after it had stopped for a while (the app quit and was started
// again while the room stayed on): silence stood in for it meanwhile, and the timeline stands behind the input
// that comes again as it did at the start, rather than send it late and follow the lateness as a drift.
TEST(AllureEntree, LeDebutDUneCaptureSurPulseAudioPartBitPourBit) {
    struct Cas {
        const char* nom;
        // How long the input came before it stopped for `sansEntree`; none: the capture's own start.
        Auralin::Duree avant;
    };
    constexpr auto sansEntree = 3s;
    for (const auto& cas : {Cas{"au départ", {}}, Cas{"à la reprise", 2500ms}}) {
        SCOPED_TRACE(cas.nom);
        std::vector<CadenceEntree::Ecriture> ecritures;
        std::int64_t ecritesAvant = 0;
        for (const auto& ecriture : demarragePulseAudio()) {
            if (ecriture.instant >= cas.avant) break;
            ecritures.push_back(ecriture);
            ecritesAvant += ecriture.images;
        }
        const auto reprise = cas.avant > Auralin::Duree{} ? cas.avant + sansEntree : Auralin::Duree{};
        for (auto ecriture : demarragePulseAudio()) {
            ecriture.instant += std::chrono::duration_cast<std::chrono::microseconds>(reprise);
            ecritures.push_back(ecriture);
        }
        const auto e = joue({.ecritures = ecritures}, SignalEssai::Genre::balayageEtBruit, true);
        EXPECT_EQ(occurrences(e.journal, debutSuivi), 0) << e.journal;
        EXPECT_EQ(e.compteurs.imagesSautees, 0);
        const auto enRetard = std::ranges::count_if(e.departs, [&](const auto& depart) {
            return depart.first > reprise && depart.second > GroupePompe::retardNotable;
        });
        EXPECT_EQ(enRetard, 0);

        // From the first frame of the last start on, the input bit for bit to the end, every frame that came
        // before it sent.
        const SignalEssai signal(SignalEssai::Genre::balayageEtBruit);
        const auto images = static_cast<std::int64_t>(e.son.size() / 2);
        const auto debut = debutDuDernierSon(e);
        if (cas.avant == Auralin::Duree{}) {
            EXPECT_EQ(debut, 0);
        }
        ASSERT_GT(images - debut, static_cast<std::int64_t>(HorlogeCommune::frequence * 14));
        EXPECT_EQ(memeSon(e, signal, debut, ecritesAvant - debut, 1), images - debut);
    }
}

} // namespace
