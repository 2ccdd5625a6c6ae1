// How the pump follows an input that keeps a pace of its own, over an hour of virtual time each: the real
// engine fed as the capture feeds it (runs of 100 ms, 44.1 kHz unless said), sending to one PCM room. The
// input at the timeline's pace, with 0 to 40 ms of jitter or at 48 kHz on PipeWire's graph cycles of 2048
// frames (the runs then come in bursts); PipeWire going on a cycle (43 ms) later at 10 s; a sound card's
// clock 20 to 200 ppm slower or faster; and drifts of 0.3 %, beyond what can be followed (0.1 %). The pace
// tests run the same inputs for minutes; the hour shows what a user meets over a long play. About 20 s per
// case.
//
// Reports how many followings started (`suivis`) and ended (`fins`) and the seconds those that ended lasted
// (`duree_suivie_s`), the lines saying that the input's drift is beyond what can be followed (`au_dela`), the
// blocks that left more than 20 ms late (`en_retard`), the blocks of silence inserted, the ms of input
// skipped by backlog cuts, the re-alignments, and the frames the followings added and removed (a following
// that reads an input coming faster never adds any).

#include "tests/airplay/Groupe/EcouteAllure.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <string_view>

using namespace AuralinTests;
using namespace std::chrono_literals;

namespace {

constexpr auto uneHeure = std::chrono::duration_cast<Auralin::Duree>(1h);

// The seconds the followings that ended lasted, from their end lines ("… terminé après 51.9 s : …").
double secondesSuivies(const std::string& journal) {
    constexpr std::string_view apres = " après ";
    double somme = 0;
    for (auto i = journal.find(finSuivi); i != std::string::npos; i = journal.find(finSuivi, i + 1)) {
        const auto debut = journal.find(apres, i) + apres.size();
        somme += std::stod(journal.substr(debut, journal.find(' ', debut) - debut));
    }
    return somme;
}

void BM_SuiviUneHeure(benchmark::State& etat, CadenceEntree cadence) {
    cadence.duree = uneHeure;
    for (auto _ : etat) {
        const auto e = joue(cadence, SignalEssai::Genre::balayageEtBruit, false);
        const auto& c = e.compteurs;
        etat.counters["suivis"] = static_cast<double>(occurrences(e.journal, debutSuivi));
        etat.counters["fins"] = static_cast<double>(occurrences(e.journal, finSuivi));
        etat.counters["au_dela"] = static_cast<double>(occurrences(e.journal, auDelaSuivi));
        etat.counters["en_retard"] = static_cast<double>(c.blocsEnRetard);
        etat.counters["silences"] = static_cast<double>(c.blocsDeSilence);
        etat.counters["sautees_ms"] = static_cast<double>(c.imagesSautees) / cadence.frequence * 1000;
        etat.counters["ajoutees"] = static_cast<double>(c.imagesAjoutees);
        etat.counters["retirees"] = static_cast<double>(c.imagesRetirees);
        etat.counters["recalages"] = static_cast<double>(c.recalages);
        etat.counters["duree_suivie_s"] = secondesSuivies(e.journal);
    }
}

constexpr std::int64_t cycle = 2048;

const struct {
    const char* nom;
    CadenceEntree cadence;
} cas[] = {
    {"AuPas", {}},
    {"AuPasGigue40ms", {.gigue = 40ms}},
    {"AuPasCycles2048", {.frequence = 48000, .cycle = cycle}},
    {"UnCycleDuGraphePlusTard", {.decalage = 43ms}},
    {"PlusLenteDe20ppm", {.periode = 1 + 20e-6}},
    {"PlusLenteDe50ppm", {.periode = 1 + 50e-6}},
    {"PlusRapideDe50ppm", {.periode = 1 - 50e-6}},
    {"PlusLenteDe150ppmCycles2048", {.frequence = 48000, .periode = 1 + 150e-6, .cycle = cycle}},
    {"PlusLenteDe200ppm", {.periode = 1 + 200e-6}},
    {"PlusRapideDe200ppmCycles2048", {.frequence = 48000, .periode = 1 - 200e-6, .cycle = cycle}},
    {"PlusRapideDe3000ppm", {.periode = 1 - 3000e-6}},
    {"PlusLenteDe3000ppm", {.periode = 1 + 3000e-6}},
};

const bool enregistres = [] {
    for (const auto& c : cas)
        benchmark::RegisterBenchmark((std::string("BM_SuiviUneHeure/") + c.nom).c_str(), BM_SuiviUneHeure,
                                     c.cadence)
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    return true;
}();

} // namespace
