#pragma once
// The real engine on virtual time, fed by a capture whose input keeps a pace of its own: runs of 100 ms that
// come a little faster or slower than the timeline, on a sound server's graph cycles, later by a shift (once,
// or at each of several changes of the graph), held by stalls, or with jitter; and what it sent to one PCM
// room. Shared by the pace tests and the benchmark that runs the same inputs for an hour.

#include "tests/airplay/Groupe/MoteurFactice.hpp"
#include "tests/airplay/Groupe/SignalEssai.hpp"
#include "tests/commun/CaptureJournal.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace AuralinTests {

// The log's lines at the start and the end of a following, and when the input's pace cannot be followed.
inline constexpr std::string_view debutSuivi = "la ligne de temps suit son allure";
inline constexpr std::string_view finSuivi = "pompe : suivi de l'allure de l'entrée terminé";
inline constexpr std::string_view auDelaSuivi = "au-delà de ce qui peut être suivi";

struct CadenceEntree {
    double frequence = SignalEssai::frequence;
    // The input's period over the timeline's.
    double periode = 1;
    // The sound server's graph cycle, in frames: a run comes at the end of the cycle that completes it
    // (PipeWire renders the monitor a quantum at a time); none when 0.
    std::int64_t cycle = 0;
    // From `instantDecale` on, every run comes this much later (PipeWire going on a graph cycle later), and
    // as much later again at each of the `changements - 1` changes of its graph that follow,
    // `entreChangements` apart (PipeWire drops a graph cycle of what the sink plays whenever the graph's
    // quantum changes).
    Auralin::Duree decalage{};
    int changements = 1;
    Auralin::Duree entreChangements{};
    // Stalls of a loaded machine: the runs due from `instant` for `duree` come at its end, at once.
    struct Arret {
        Auralin::Duree instant{};
        Auralin::Duree duree{};
    };
    std::vector<Arret> arrets{};
    // Every run comes up to this much late, drawn.
    Auralin::Duree gigue{};
    // Written at the start, the runs coming from a period later: the input stands that much ahead of the
    // timeline from the start.
    std::int64_t avanceDepart = 0;
    Auralin::Duree duree = std::chrono::seconds(60);
    // Arrivals recorded from a sound server, in place of the runs above: each write, from the first.
    struct Ecriture {
        std::chrono::microseconds instant;
        std::int64_t images;
    };
    std::vector<Ecriture> ecritures{};

    static constexpr auto instantDecale = std::chrono::seconds(10);

    // The input's drift from the timeline's pace, above 0 when it comes faster.
    double derive() const { return 1 / periode - 1; }
};

// What a run of the pump left.
struct Ecoute {
    GroupeCompteursPompe compteurs;
    std::string journal;
    // The output as the PCM room got it, interleaved; only when asked for.
    std::vector<std::int16_t> son;
    // Per block, when it left (since the start) and how late.
    std::vector<std::pair<Auralin::Duree, Auralin::Duree>> departs;
    std::vector<std::uint32_t> horodatages;
};

// How many of the graph's changes came by `instant`.
inline int changementsPasses(const CadenceEntree& cadence, Auralin::Duree instant) {
    if (instant < CadenceEntree::instantDecale) return 0;
    if (cadence.entreChangements <= Auralin::Duree{}) return 1;
    const auto depuis = (instant - CadenceEntree::instantDecale) / cadence.entreChangements;
    return static_cast<int>(std::min<std::int64_t>(depuis + 1, cadence.changements));
}

// Writes the input into the ring as the cadence has it come, on virtual time from `debut`.
inline void ecrisEntree(MoteurFactice& banc, SignalEssai& signal, const CadenceEntree& cadence,
                        Auralin::Instant debut) {
    if (!cadence.ecritures.empty()) {
        for (const auto& ecriture : cadence.ecritures) {
            banc.temps.avanceJusqua(debut + ecriture.instant);
            signal.ecris(*banc.tampon, ecriture.images);
        }
        return;
    }
    const auto run = std::llround(cadence.frequence / 10);
    const auto imagesEnDuree = [&](double images) {
        return std::chrono::duration_cast<Auralin::Duree>(
            std::chrono::duration<double>(images / cadence.frequence * cadence.periode));
    };
    std::mt19937 generateur(57);
    std::uniform_int_distribution<Auralin::Duree::rep> gigue(0, cadence.gigue.count());
    if (cadence.avanceDepart > 0) signal.ecris(*banc.tampon, cadence.avanceDepart);
    for (std::int64_t k = cadence.avanceDepart > 0 ? 1 : 0;; ++k) {
        // Where the run ends in the input's frames, then on the cycle that completes it.
        auto fin = static_cast<double>(k * run);
        if (cadence.cycle > 0)
            fin = std::ceil(fin / static_cast<double>(cadence.cycle)) * static_cast<double>(cadence.cycle);
        const auto prevu = imagesEnDuree(fin);
        if (prevu > cadence.duree) break;
        auto arrivee =
            prevu + cadence.decalage * changementsPasses(cadence, prevu) + Auralin::Duree(gigue(generateur));
        for (const auto& arret : cadence.arrets)
            if (arrivee >= arret.instant && arrivee < arret.instant + arret.duree)
                arrivee = arret.instant + arret.duree;
        banc.temps.avanceJusqua(std::max(debut + arrivee, banc.temps.maintenant()));
        signal.ecris(*banc.tampon, run);
    }
}

inline Ecoute joue(const CadenceEntree& cadence, SignalEssai::Genre genre, bool gardeLeSon) {
    using namespace std::chrono_literals;
    MoteurFactice banc;
    auto salon = banc.sortie("G");
    salon->gardeLeSon = gardeLeSon;
    banc.allume("salon", {salon});
    banc.lanceCommande(banc.moteur->demarre(FormatEntree{.frequence = cadence.frequence, .canaux = 2}));
    SignalEssai signal(genre);
    CaptureJournal journal;
    const auto debut = banc.temps.maintenant();
    ecrisEntree(banc, signal, cadence, debut);
    Ecoute ecoute;
    ecoute.compteurs = banc.lanceAppel(banc.moteur->compteursPompe())->valeur();
    ecoute.journal = journal.texte();
    ecoute.son = std::move(salon->son);
    const auto& horloge = *banc.moteur->horloge();
    for (std::size_t i = 0; i < salon->blocs.size(); ++i) {
        const auto depart = salon->arrivees[i];
        ecoute.departs.emplace_back(depart - debut, depart - horloge.instantEnvoi(salon->blocs[i], depart));
    }
    ecoute.horodatages = std::move(salon->blocs);
    banc.lanceCommande(banc.moteur->arrete());
    return ecoute;
}

// The log's instant, in seconds, of the first line that holds `motif`.
inline std::optional<double> instantDe(std::string_view journal, std::string_view motif) {
    const auto ou = journal.find(motif);
    if (ou == std::string_view::npos) return std::nullopt;
    const auto fin = journal.rfind('\n', ou);
    auto ligne = journal.substr(fin == std::string_view::npos ? 0 : fin + 1);
    ligne.remove_prefix(std::min(ligne.find_first_not_of(' '), ligne.size()));
    double instant = 0;
    if (std::from_chars(ligne.data(), ligne.data() + ligne.size(), instant).ec != std::errc{})
        return std::nullopt;
    return instant;
}

inline std::int64_t occurrences(std::string_view texte, std::string_view motif) {
    std::int64_t n = 0;
    for (auto i = texte.find(motif); i != std::string_view::npos; i = texte.find(motif, i + 1))
        ++n;
    return n;
}

} // namespace AuralinTests
