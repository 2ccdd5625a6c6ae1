// The whole program as a process under Xvfb, with no speaker and no sound server: the time from its start to
// "prête" (every component made, the tray icon among them), then, at rest, its resident memory and the CPU
// it uses (nothing plays: any CPU here is polling). Then streaming, in a whole desktop with real receivers:
// paplay plays as the followed app, the panel is open and its tiles turn the rooms on; over a stretch of
// audio, the process's CPU per second of audio (capture to every room) and its resident memory. Last, one room
// on while another client floods the sound server with streams (bench/inondation-flux.sh compares it with the
// same capture alone).
//
// AURALIN_BANC_COEUR=N runs the program on core N alone; AURALIN_BANC_SIGNAL=FILE plays that 44.1 kHz
// stereo WAV file (long enough for the stretch and the set-up) instead of a generated signal;
// AURALIN_BANC_OUTIL runs it under a tool (heaptrack, valgrind) while streaming; AURALIN_BANC_SON=pipewire
// streams on PipeWire instead of PulseAudio.

#include "tests/app/shell/programme/BureauSalles.hpp"
#include "tests/app/shell/programme/ProgrammeLance.hpp"
#include "tests/commun/PairXvfb.hpp"
#include "tests/commun/PidsPair.hpp"
#include "tests/commun/Processus.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using AuralinTests::ProgrammeLance;

namespace {

std::map<std::string, std::string> bureau(const AuralinTests::PairXvfb& xvfb) {
    return {{"DISPLAY", xvfb.affichage()},
            {"QT_QPA_PLATFORM", "xcb"},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/auralin-bus"},
            {"PULSE_SERVER", "unix:/nonexistent/auralin-pulse"}};
}

// The pump's counter lines of the library log (one a minute, or 5 s after a silence or a cut), in order: the
// seconds since the start, the late blocks since then and the input waiting at that moment; and how many
// times the pump started following the input's pace.
struct RelevePompe {
    std::vector<long> secondes;
    std::vector<long> enRetard;
    std::vector<double> attenteMs;
    std::int64_t suivis = 0;
};

RelevePompe relevePompe(const ProgrammeLance& programme) {
    constexpr std::string_view compteurs = "] pompe : ", depuis = " s depuis le démarrage",
                               attente = " ms en attente", retard = "blocs partis en retard ",
                               suivi = "] pompe : l'entrée prend ";
    RelevePompe releve;
    std::ifstream fichier(programme.journalSDK());
    for (std::string ligne; std::getline(fichier, ligne);) {
        if (ligne.find(suivi) != std::string::npos) {
            ++releve.suivis;
            continue;
        }
        const auto debut = ligne.find(compteurs);
        const auto ms = ligne.find(attente);
        const auto blocs = ligne.find(retard);
        if (debut == std::string::npos || ligne.find(depuis) == std::string::npos ||
            ms == std::string::npos || blocs == std::string::npos)
            continue;
        releve.secondes.push_back(std::stol(ligne.substr(debut + compteurs.size())));
        releve.attenteMs.push_back(std::stod(ligne.substr(ligne.rfind(' ', ms - 1) + 1)));
        releve.enRetard.push_back(std::stol(ligne.substr(blocs + retard.size())));
    }
    return releve;
}

// Milliseconds since local midnight, of now or of a log line's "HH:mm:ss.SSS".
long msLocales() {
    const auto maintenant = std::chrono::system_clock::now();
    const std::time_t secondes = std::chrono::system_clock::to_time_t(maintenant);
    std::tm local{};
    ::localtime_r(&secondes, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(maintenant.time_since_epoch()).count() % 1000;
    return ((local.tm_hour * 60L + local.tm_min) * 60L + local.tm_sec) * 1000L + ms;
}
long msLocales(const std::string& ligne) {
    return ((std::stol(ligne.substr(0, 2)) * 60L + std::stol(ligne.substr(3, 2))) * 60L +
            std::stol(ligne.substr(6, 2))) *
               1000L +
           std::stol(ligne.substr(9, 3));
}

// The raw line of the application log that starts with `message`, time included.
std::string ligneBrute(const ProgrammeLance& programme, const std::string& message) {
    std::ifstream fichier(programme.journal());
    for (std::string ligne; std::getline(fichier, ligne);)
        if (ligne.size() > 13 && ligne.compare(13, message.size(), message) == 0) return ligne;
    return {};
}

long residenteKo(pid_t pid) {
    std::ifstream statut("/proc/" + std::to_string(pid) + "/status");
    for (std::string ligne; std::getline(statut, ligne);)
        if (ligne.starts_with("VmRSS:")) return std::stol(ligne.substr(6));
    return 0;
}

// User and system time of a process or thread, from its `stat` file in /proc, in clock ticks.
long tempsProcesseur(const std::filesystem::path& fichierStat) {
    std::ifstream stat(fichierStat);
    std::string texte((std::istreambuf_iterator<char>(stat)), {});
    if (texte.empty()) return 0;
    std::istringstream champs(texte.substr(texte.rfind(')') + 2));
    std::string champ;
    long utime = 0, stime = 0;
    for (int i = 3; champs >> champ; ++i) {
        if (i == 14) utime = std::stol(champ);
        if (i == 15) {
            stime = std::stol(champ);
            break;
        }
    }
    return utime + stime;
}

long tempsProcesseur(pid_t pid) {
    return tempsProcesseur("/proc/" + std::to_string(pid) + "/stat");
}

long tempsProcesseur(const std::vector<pid_t>& processus) {
    long total = 0;
    for (const auto pid : processus)
        total += tempsProcesseur(pid);
    return total;
}

AuralinTests::ServeurSon serveurVoulu() {
    const char* son = std::getenv("AURALIN_BANC_SON");
    return son != nullptr && std::string_view(son) == "pipewire" ? AuralinTests::ServeurSon::pipewire
                                                                 : AuralinTests::ServeurSon::pulseaudio;
}

// What works for the sound: PulseAudio's daemon, or PipeWire with its pulse server and its session manager.
std::vector<pid_t> processusDuServeur(const AuralinTests::PairSon& son, AuralinTests::ServeurSon serveur) {
    const std::vector<std::string> noms = serveur == AuralinTests::ServeurSon::pulseaudio
                                              ? std::vector<std::string>{"pulseaudio"}
                                              : std::vector<std::string>{"pipewire", "pipewire-pulse", "wireplumber"};
    std::vector<pid_t> processus;
    for (const auto& nom : noms)
        processus.push_back(AuralinTests::pidDuPair(son.dossier(), nom));
    return processus;
}

// The same per thread, by thread id (ids grow in the order the threads were made), with the thread's name
// and how often it went to sleep and was woken (its voluntary context switches): where the process's time
// goes, and which threads wake it.
struct TempsFil {
    std::string nom;
    long temps = 0;
    long reveils = 0;
};

long reveils(const std::filesystem::path& fichierStatut) {
    std::ifstream statut(fichierStatut);
    for (std::string ligne; std::getline(statut, ligne);)
        if (ligne.starts_with("voluntary_ctxt_switches:")) return std::stol(ligne.substr(24));
    return 0;
}

std::map<pid_t, TempsFil> tempsParFil(pid_t pid) {
    std::map<pid_t, TempsFil> fils;
    std::error_code erreur;
    for (const auto& fil :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", erreur)) {
        std::ifstream fichierNom(fil.path() / "comm");
        TempsFil temps;
        std::getline(fichierNom, temps.nom);
        std::replace(temps.nom.begin(), temps.nom.end(), ' ', '_');
        temps.temps = tempsProcesseur(fil.path() / "stat");
        temps.reveils = reveils(fil.path() / "status");
        fils[static_cast<pid_t>(std::stol(fil.path().filename().string()))] = std::move(temps);
    }
    return fils;
}

double secondes(long ticks) {
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Each thread's CPU in ms and its wake-ups, per second of `ecoule`, by its rank among the living ones in the
// order they were made (0: the main thread) and its name; threads made or ended meanwhile are in the total
// only.
void compteParFil(benchmark::State& etat, const std::map<pid_t, TempsFil>& avant,
                  const std::map<pid_t, TempsFil>& apres, double ecoule) {
    int rang = 0;
    for (const auto& [id, fil] : apres) {
        const std::string nom = std::to_string(rang++) + ":" + fil.nom;
        const auto avantFil = avant.find(id);
        if (avantFil == avant.end()) continue;
        if (fil.temps > avantFil->second.temps)
            etat.counters["fil:" + nom] = 1000.0 * secondes(fil.temps - avantFil->second.temps) / ecoule;
        if (fil.reveils > avantFil->second.reveils)
            etat.counters["reveils:" + nom] = static_cast<double>(fil.reveils - avantFil->second.reveils) / ecoule;
    }
}

// The command that runs the program: on the core the caller chose, or wherever the benchmark runs; under
// the caller's tool when one is given and `sousOutil` (`AURALIN_BANC_OUTIL="heaptrack -o /tmp/auralin"`, words
// split on spaces). The second start, which only asks the first for its panel, runs without it: its trace would
// take the place of the first's.
std::vector<std::string> devant(bool sousOutil = true) {
    std::vector<std::string> commande;
    if (const char* coeur = std::getenv("AURALIN_BANC_COEUR")) commande = {"taskset", "-c", coeur};
    if (const char* outil = std::getenv("AURALIN_BANC_OUTIL"); outil != nullptr && sousOutil) {
        std::istringstream mots(outil);
        for (std::string mot; mots >> mot;)
            commande.push_back(mot);
    }
    return commande;
}

void preparePairs() {
    static const bool fait = [] { return ::setenv("AURALIN_RACINE", AURALIN_SOURCES, 0) == 0; }();
    (void)fait;
}

void BM_DemarrageJusquAPrete(benchmark::State& etat) {
    preparePairs();
    AuralinTests::PairXvfb xvfb;
    for (auto _ : etat) {
        const long debut = msLocales();
        ProgrammeLance programme({}, bureau(xvfb));
        if (!programme.attendsLigne("prête (", 30s)) {
            etat.SkipWithError("le programme n'est pas prêt");
            break;
        }
        const auto prete = ligneBrute(programme, "prête (");
        etat.SetIterationTime(static_cast<double>(msLocales(prete) - debut) / 1000.0);
        programme.signal(SIGTERM);
        programme.attendsFin();
    }
}
BENCHMARK(BM_DemarrageJusquAPrete)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Over a minute: the CPU of a program at rest is a few ticks, and a thread that wakes once a second shows.
void BM_AuRepos(benchmark::State& etat) {
    constexpr auto repos = 60s;
    preparePairs();
    AuralinTests::PairXvfb xvfb;
    for (auto _ : etat) {
        ProgrammeLance programme({}, bureau(xvfb));
        if (!programme.attendsLigne("prête (", 30s)) {
            etat.SkipWithError("le programme n'est pas prêt");
            break;
        }
        std::this_thread::sleep_for(3s);
        const long avant = tempsProcesseur(programme.pid());
        const auto avantParFil = tempsParFil(programme.pid());
        std::this_thread::sleep_for(repos);
        const long apres = tempsProcesseur(programme.pid());
        const double ecoule = std::chrono::duration<double>(repos).count();
        compteParFil(etat, avantParFil, tempsParFil(programme.pid()), ecoule);
        etat.counters["rss_Mo"] = static_cast<double>(residenteKo(programme.pid())) / 1024.0;
        etat.counters["cpu_pourcent"] = 100.0 * secondes(apres - avant) / ecoule;
        programme.signal(SIGTERM);
        programme.attendsFin();
    }
}
BENCHMARK(BM_AuRepos)->Iterations(1)->Unit(benchmark::kSecond);

// What the followed app plays: the file AURALIN_BANC_SIGNAL names, else `secondes` of a generated signal.
std::string fichierSignal(const AuralinTests::PairSon& son, double secondes) {
    if (const char* signal = std::getenv("AURALIN_BANC_SIGNAL")) return signal;
    const auto fichier = son.dossier() + "/signal.wav";
    AuralinTests::ecrisSignal(fichier, 44100, secondes);
    return fichier;
}

// Turns the program's `pieces` rooms on from the tiles of its panel (opened by a second start, which asks the
// first for it), until the followed app's `client` leaves the speakers; then closes the panel as a user leaves it
// (Escape, which it takes while it has the keyboard), unless `resteOuvert`. On failure, says why in `etat`.
// The tiles are clicked from the top one down: a room being turned on may grow its tile, and the tiles below
// it stay where they were counted from.
bool allumePieces(benchmark::State& etat, const AuralinTests::BureauSalles& bureau, ProgrammeLance& programme,
                  int pieces, std::optional<std::uint32_t> client, bool resteOuvert) {
    std::optional<AuralinTests::Fenetre> panneau;
    const auto panneauOuvert = [&] {
        return ProgrammeLance::attends(20s, [&] {
            panneau = bureau.panneauDe(programme.pid());
            return panneau.has_value();
        });
    };
    bool allumees = client.has_value();
    for (int rang = pieces - 1; allumees && rang >= 0; --rang) {
        allumees = panneauOuvert() && bureau.cliqueTuile(*panneau, rang) && ProgrammeLance::attends(60s, [&] {
                       const auto lignes = programme.lignes();
                       return std::count_if(lignes.begin(), lignes.end(), [](const std::string& ligne) {
                                  return ligne.starts_with("allume « ") &&
                                         ligne.find(" : prête en ") != std::string::npos;
                              }) == pieces - rang;
                   });
    }
    if (!allumees || !panneauOuvert() ||
        !ProgrammeLance::attends(30s, [&] { return bureau.son().puitsDuClient(*client) != "speakers"; })) {
        etat.SkipWithError(("les pièces ne s'allument pas :\n" + programme.texte()).c_str());
        return false;
    }
    if (!resteOuvert && !(bureau.xvfb().xdotool("key Escape") &&
                          ProgrammeLance::attends(10s, [&] { return !bureau.panneauDe(programme.pid()); }))) {
        etat.SkipWithError("le panneau ne se ferme pas");
        return false;
    }
    return true;
}

void BM_EnDiffusion(benchmark::State& etat) {
    preparePairs();
    const auto pieces = static_cast<int>(etat.range(0));
    // AURALIN_BANC_DUREE=S measures S seconds instead: a long play, for the memory's growth.
    const char* dureeVoulue = std::getenv("AURALIN_BANC_DUREE");
    const auto duree = std::chrono::seconds(dureeVoulue != nullptr ? std::stol(dureeVoulue) : etat.range(1));
    const bool panneauOuvertPendant = etat.range(2) != 0;
    const std::vector<std::string> noms{"Cuisine", "Salon", "Bureau", "Chambre"};
    for (auto _ : etat) {
        AuralinTests::BureauSalles bureau({noms.begin(), noms.begin() + pieces}, serveurVoulu());
        const auto& son = bureau.son();
        ProgrammeLance programme(devant(), bureau.environnement());
        if (!programme.attendsLigne("pièces vues (" + std::to_string(pieces) + ") : ", 60s)) {
            etat.SkipWithError("les pièces ne sont pas vues");
            break;
        }
        const auto fichier = fichierSignal(son, static_cast<double>(duree.count()) + 60.0);
        AuralinTests::AppMusique app(fichier, "spotify", "com.spotify.Client");
        const auto client = son.clientQuiJoue("spotify");
        {
            ProgrammeLance second(devant(false), bureau.environnement());
            second.attendsFin();
        }
        // The sound server's own work for the app alone, playing to its own sink before any capture: what
        // our capture adds to it is the difference with the figure while streaming.
        const auto serveur = processusDuServeur(son, serveurVoulu());
        {
            const auto seul = std::min<std::chrono::seconds>(duree, 20s);
            const long avantSeul = tempsProcesseur(serveur);
            std::this_thread::sleep_for(seul);
            etat.counters["serveur_son_sans_capture_ms_par_s_audio"] =
                1000.0 * secondes(tempsProcesseur(serveur) - avantSeul) / static_cast<double>(seul.count());
        }
        if (!allumePieces(etat, bureau, programme, pieces, client, panneauOuvertPendant)) break;
        std::this_thread::sleep_for(3s);

        const auto joue = [&] {
            std::uintmax_t octets = 0;
            for (int k = 1; k <= pieces; ++k)
                octets += std::filesystem::file_size(bureau.shairport().sortie(k));
            return static_cast<double>(octets) / 4.0 / 44100.0 / pieces;
        };
        const auto debut = std::chrono::steady_clock::now();
        const long avant = tempsProcesseur(programme.pid());
        const auto avantParFil = tempsParFil(programme.pid());
        const long avantServeur = tempsProcesseur(serveur);
        const double jouAvant = joue();
        const auto pompeAvant = relevePompe(programme);
        long residenteMax = 0;
        long residenteAuTiers = 0;
        while (std::chrono::steady_clock::now() - debut < duree) {
            std::this_thread::sleep_for(1s);
            const long residente = residenteKo(programme.pid());
            residenteMax = std::max(residenteMax, residente);
            if (residenteAuTiers == 0 && std::chrono::steady_clock::now() - debut >= duree / 3)
                residenteAuTiers = residente;
        }
        const long apres = tempsProcesseur(programme.pid());
        const auto apresParFil = tempsParFil(programme.pid());
        const long apresServeur = tempsProcesseur(serveur);
        const double ecoule = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
        etat.counters["cpu_ms_par_s_audio"] = 1000.0 * secondes(apres - avant) / ecoule;
        compteParFil(etat, avantParFil, apresParFil, ecoule);
        etat.counters["serveur_son_ms_par_s_audio"] = 1000.0 * secondes(apresServeur - avantServeur) / ecoule;
        // Seconds of audio each receiver played meanwhile, on average: the stretch itself when nothing drops.
        etat.counters["joue_s"] = joue() - jouAvant;
        etat.counters["duree_s"] = ecoule;
        etat.counters["rss_max_Mo"] = static_cast<double>(residenteMax) / 1024.0;
        // What the last two thirds of the stretch added (minute 10 to minute 30 of a half-hour play): a
        // program that grows while it plays shows here.
        const long residenteFin = residenteKo(programme.pid());
        etat.counters["rss_au_tiers_Mo"] = static_cast<double>(residenteAuTiers) / 1024.0;
        etat.counters["rss_Mo"] = static_cast<double>(residenteFin) / 1024.0;
        etat.counters["rss_croissance_Mo"] = static_cast<double>(residenteFin - residenteAuTiers) / 1024.0;
        // The pump over the stretch, from its counter lines: blocks that left more than 20 ms after their
        // send instant, per minute from the last line before the stretch (or its first) to its last one; the
        // range of the input waiting in the stretch's lines; the changes of pace made to follow the input.
        const auto pompe = relevePompe(programme);
        const auto premiere = std::max<std::size_t>(pompeAvant.enRetard.size(), 1) - 1;
        if (pompe.enRetard.size() > premiere + 1) {
            etat.counters["pompe_en_retard_par_min"] =
                60.0 * static_cast<double>(pompe.enRetard.back() - pompe.enRetard[premiere]) /
                static_cast<double>(pompe.secondes.back() - pompe.secondes[premiere]);
            const auto [moins, plus] = std::minmax_element(
                pompe.attenteMs.begin() + static_cast<std::ptrdiff_t>(pompeAvant.enRetard.size()),
                pompe.attenteMs.end());
            etat.counters["pompe_attente_min_ms"] = *moins;
            etat.counters["pompe_attente_max_ms"] = *plus;
        }
        etat.counters["pompe_suivis"] = static_cast<double>(pompe.suivis - pompeAvant.suivis);
        programme.signal(SIGTERM);
        programme.attendsFin(60s);
    }
}
// Arguments: rooms, seconds measured, whether the panel stays open meanwhile. Two rooms with the panel open
// and closed; one ALAC room over a minute with the panel closed, as the comparison with PulseAudio's own
// AirPlay sender measures it (bench/compare-raop-pulseaudio.sh).
BENCHMARK(BM_EnDiffusion)
    ->ArgNames({"pieces", "secondes", "panneau"})
    ->Args({2, 20, 1})
    ->Args({2, 20, 0})
    ->Args({1, 60, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The room's output over a stretch: how many 0.1 s blocks of it hold sound (a sample above -60 dBFS) among
// those the stretch should hold, from the receiver's raw 16-bit stereo output at 44.1 kHz.
struct BlocsEntendus {
    long entendus = 0;
    long attendus = 0;
};

BlocsEntendus blocsEntendus(const std::string& sortie, std::uintmax_t depuis, double secondesEcoulees) {
    constexpr std::size_t imagesParBloc = 4410;
    constexpr int seuil = 33; // -60 dBFS of full scale
    std::ifstream fichier(sortie, std::ios::binary);
    fichier.seekg(static_cast<std::streamoff>(depuis));
    std::vector<std::int16_t> bloc(2 * imagesParBloc);
    BlocsEntendus blocs{0, std::lround(secondesEcoulees * 10)};
    while (fichier.read(reinterpret_cast<char*>(bloc.data()), static_cast<std::streamsize>(bloc.size() * 2)))
        if (std::any_of(bloc.begin(), bloc.end(), [](std::int16_t x) { return std::abs(x) >= seuil; }))
            ++blocs.entendus;
    return blocs;
}

// One room on, its receiver at a fixed volume so that its output tells what it got, while another client
// floods the sound server with streams: the program's CPU, the room's blocks that hold sound, the program's
// memory, over the stretch (AURALIN_BANC_DUREE, 30 s by default); then the flood's client is killed and the
// same is measured over 10 s; then how long SIGTERM takes to end the program. The followed app declares the
// music role, as the desktop's player does: the server's memory of where music goes then names the capture's
// sink, and every music stream made meanwhile is made there.
// Arguments: the server (0: PulseAudio with its memory of moved streams, 1: PipeWire with WirePlumber), the
// flood's streams (0: none, the same capture alone), and the period of each one's property change in ms (0:
// none). On PulseAudio the flood's streams are corked streams of the music role; on PipeWire, native
// streams that are never linked (tests/pairs/inondation).
void BM_EnDiffusionInondee(benchmark::State& etat) {
    preparePairs();
    const auto serveurSon =
        etat.range(0) == 0 ? AuralinTests::ServeurSon::pulseaudio : AuralinTests::ServeurSon::pipewire;
    const auto fluxInondation = etat.range(1);
    const auto periodeMs = etat.range(2);
    const char* dureeVoulue = std::getenv("AURALIN_BANC_DUREE");
    const auto duree = std::chrono::seconds(dureeVoulue != nullptr ? std::stol(dureeVoulue) : 30);
    constexpr auto apresInondation = 10s;
    for (auto _ : etat) {
        AuralinTests::BureauSalles bureau({"Cuisine"}, serveurSon,
                                          serveurSon == AuralinTests::ServeurSon::pulseaudio ? "memoire" : "", true);
        const auto& son = bureau.son();
        ProgrammeLance programme(devant(), bureau.environnement());
        if (!programme.attendsLigne("pièces vues (1) : ", 60s)) {
            etat.SkipWithError("la pièce n'est pas vue");
            break;
        }
        const auto fichier = fichierSignal(son, static_cast<double>((duree + apresInondation).count()) + 60.0);
        AuralinTests::AppMusique app(fichier, "spotify", "com.spotify.Client", "", "music");
        const auto client = son.clientQuiJoue("spotify");
        {
            ProgrammeLance second(devant(false), bureau.environnement());
            second.attendsFin();
        }
        if (!allumePieces(etat, bureau, programme, 1, client, false)) break;
        std::optional<AuralinTests::Processus> inondation;
        if (fluxInondation > 0) {
            const bool pipewire = serveurSon == AuralinTests::ServeurSon::pipewire;
            inondation.emplace(std::vector<std::string>{
                "env", "PIPEWIRE_RUNTIME_DIR=" + son.dossier() + "/run",
                pipewire ? AURALIN_INONDATION_PIPEWIRE : AURALIN_INONDATION_PULSE, std::to_string(fluxInondation),
                std::to_string(periodeMs)});
            if (inondation->ligne() != "pret " + std::to_string(fluxInondation)) {
                etat.SkipWithError("l'inondation ne démarre pas");
                break;
            }
        }
        std::this_thread::sleep_for(3s);

        const auto sortie = bureau.shairport().sortie(1);
        // The program's CPU in ms a second, the room's blocks and the largest memory over `combien`.
        const auto mesure = [&](std::chrono::seconds combien, const std::string& suffixe) {
            const auto debut = std::chrono::steady_clock::now();
            const auto octetsAvant = std::filesystem::file_size(sortie);
            const long avant = tempsProcesseur(programme.pid());
            const auto avantParFil = tempsParFil(programme.pid());
            long residenteMax = 0;
            while (std::chrono::steady_clock::now() - debut < combien) {
                std::this_thread::sleep_for(1s);
                residenteMax = std::max(residenteMax, residenteKo(programme.pid()));
            }
            const double ecoule = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
            etat.counters["cpu_ms_par_s" + suffixe] =
                1000.0 * secondes(tempsProcesseur(programme.pid()) - avant) / ecoule;
            if (suffixe.empty()) compteParFil(etat, avantParFil, tempsParFil(programme.pid()), ecoule);
            const auto blocs = blocsEntendus(sortie, octetsAvant, ecoule);
            etat.counters["blocs_entendus" + suffixe] = static_cast<double>(blocs.entendus);
            etat.counters["blocs_attendus" + suffixe] = static_cast<double>(blocs.attendus);
            etat.counters["rss_max_Mo" + suffixe] = static_cast<double>(residenteMax) / 1024.0;
        };
        mesure(duree, "");
        if (inondation) {
            // Killed as a crashing client dies: the server drops its streams at once.
            inondation->tue();
            mesure(apresInondation, "_apres");
        }
        const auto arret = std::chrono::steady_clock::now();
        programme.signal(SIGTERM);
        programme.attendsFin(60s);
        etat.counters["sigterm_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - arret).count();
    }
}
// The capture alone and beside each flood, on both servers: 500 never-linked streams and 100 that change a
// property once a second on PipeWire, 200 corked music streams that change every 100 ms on PulseAudio.
BENCHMARK(BM_EnDiffusionInondee)
    ->ArgNames({"pipewire", "flux", "periode_ms"})
    ->Args({1, 0, 0})
    ->Args({1, 500, 0})
    ->Args({1, 100, 1000})
    ->Args({0, 0, 0})
    ->Args({0, 200, 100})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
