// The whole program as a process under Xvfb, with no speaker and no sound server: the time from its start to
// "prête" (every component made, the tray icon among them), then, at rest, its resident memory and the CPU
// it uses (nothing plays: any CPU here is polling).

#include "tests/app/shell/programme/ProgrammeLance.hpp"
#include "tests/commun/PairXvfb.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using AuralinTests::ProgrammeLance;

namespace {

std::map<std::string, std::string> bureau(const AuralinTests::PairXvfb& xvfb) {
    return {{"DISPLAY", xvfb.affichage()},
            {"QT_QPA_PLATFORM", "xcb"},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/auralin-bus"},
            {"PULSE_SERVER", "unix:/nonexistent/auralin-pulse"}};
}

// Milliseconds since local midnight, of now or of a log line's "HH:mm:ss.SSS".
long msLocales() {
    const auto maintenant = std::chrono::system_clock::now();
    const std::time_t secondes = std::chrono::system_clock::to_time_t(maintenant);
    std::tm local{};
    ::localtime_r(&secondes, &local);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(maintenant.time_since_epoch()).count() % 1000;
    return ((local.tm_hour * 60L + local.tm_min) * 60L + local.tm_sec) * 1000L + ms;
}
long msLocales(const std::string& ligne) {
    return ((std::stol(ligne.substr(0, 2)) * 60L + std::stol(ligne.substr(3, 2))) * 60L + std::stol(ligne.substr(6, 2))) *
               1000L + std::stol(ligne.substr(9, 3));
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

// User and system time of the process, in clock ticks.
long tempsProcesseur(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string texte((std::istreambuf_iterator<char>(stat)), {});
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

void BM_AuRepos(benchmark::State& etat) {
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
        std::this_thread::sleep_for(10s);
        const long apres = tempsProcesseur(programme.pid());
        etat.counters["rss_Mo"] = static_cast<double>(residenteKo(programme.pid())) / 1024.0;
        etat.counters["cpu_pourcent"] =
            100.0 * static_cast<double>(apres - avant) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / 10.0;
        programme.signal(SIGTERM);
        programme.attendsFin();
    }
}
BENCHMARK(BM_AuRepos)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
