// What streaming costs the sender, outputs aside: the group engine and its pump fed as the capture feeds them
// (40 ms runs of 48 kHz float stereo after a shorter first one, a sweep and a tone, in real time) and sending to
// 1, 2 and 4 outputs, PCM or ALAC, that only count their blocks, and once paused; the library's context runs on
// one thread, and for one room on two as the program runs it (`fils`). Reports per second of audio the CPU time
// of the library's threads (`cpu_moteur_ms_par_s`: the engine, the outputs' counting aside), of the feeder's
// thread and of the whole process; the library threads' wake-ups and the process's allocations per block, each
// block's pacing error (hand-over instant less send instant), and the resident memory at the end of the run (its
// peak too) — the target with four rooms is 40 MB at most.
//
// Two floors frame the engine's figure: the feeder alone, and a thread of the library's kind that only wakes
// at each block's send instant (`BM_CadenceSeule`), which is what waking once per block costs on this machine
// whatever the engine does. The engine's own cost is its thread's time less that floor and the audio work
// (bench/AudioProducteurBlocs). On a loaded machine both move together: compare their CPU per wake-up
// (`cpu_us_par_reveil`) within one run, pinned to the same cores.

#include "airplay/Groupe/GroupeMoteur.hpp"
#include "bench/Attente.hpp"
#include "bench/CompteurAllocations.hpp"
#include "bench/SignalBalaye.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include "fondation/Sommeil.hpp"
#include "fondation/Tache.hpp"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;

namespace {

constexpr auto duree = 10s;
// The capture's recording fragment: 40 ms at 48 kHz.
constexpr std::int64_t imagesParRun = 1920;
constexpr auto dureeRun = 40ms;

// An output that takes every block and sends nothing.
class SortieComptee final : public GroupeSortie {
public:
    SortieComptee(std::string nom, AudioEncodage encodage, std::shared_ptr<const HorlogeCommune> horloge)
        : id_(nom), nom_(std::move(nom)), encodage_(encodage), horloge_(std::move(horloge)) {
        retards.reserve(4096);
    }

    const IdentifiantEnceinte& id() const noexcept override { return id_; }
    const std::string& nom() const noexcept override { return nom_; }
    AudioEncodage encodage() const noexcept override { return encodage_; }
    bool piloteVolume() const noexcept override { return true; }
    asio::awaitable<void> ouvre(GroupeContexteSortie) override { co_return; }
    void recois(const AudioBloc& bloc) noexcept override {
        const auto present = Auralin::HorlogeContinue::now();
        if (retards.size() < retards.capacity())
            retards.push_back(std::chrono::duration<double, std::milli>(
                                  present - horloge_->instantEnvoi(bloc.horodatage, present))
                                  .count());
        ++blocs;
        octets += static_cast<std::int64_t>(bloc.charge.size());
    }
    asio::awaitable<void> vide() override { co_return; }
    asio::awaitable<void> reprend() override { co_return; }
    asio::awaitable<void> regleVolume(double) override { co_return; }
    asio::awaitable<void> ferme() override {
        etats_.termine();
        co_return;
    }
    GroupeFluxEtats::Abonnement etats() override { return etats_.abonne(); }
    asio::awaitable<GroupeBilanSortie> bilan() override {
        co_return GroupeBilanSortie(nom_, "127.0.0.1", GroupeRole::seule, GroupeEtatSortie::lecture(), {}, true);
    }

    // Read by the benchmark's thread while the library's thread counts.
    std::atomic<std::int64_t> blocs{0};
    std::atomic<std::int64_t> octets{0};
    // The pacing error of each block, hand-over instant less send instant, in ms; read once the pump stopped.
    std::vector<double> retards;

private:
    IdentifiantEnceinte id_;
    std::string nom_;
    AudioEncodage encodage_;
    std::shared_ptr<const HorlogeCommune> horloge_;
    GroupeFluxEtats etats_{GroupeEtatSortie::lecture()};
};

double tempsCpu(clockid_t horloge) {
    timespec t{};
    clock_gettime(horloge, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double tempsProcessus() { return tempsCpu(CLOCK_PROCESS_CPUTIME_ID); }

double tempsFil(std::thread& fil) {
    clockid_t horloge{};
    pthread_getcpuclockid(fil.native_handle(), &horloge);
    return tempsCpu(horloge);
}

double parSeconde(double secondes) { return secondes * 1000 / std::chrono::duration<double>(duree).count(); }

// A number of /proc/self/status ("VmRSS", "VmHWM", in kB) or of one thread's status.
double statut(const std::string& cle, const std::string& chemin = "/proc/self/status") {
    std::ifstream statut(chemin);
    for (std::string ligne; std::getline(statut, ligne);)
        if (ligne.starts_with(cle + ":")) return std::stod(ligne.substr(cle.size() + 1));
    return 0;
}

double memoire(const std::string& cle) { return statut(cle) / 1024; }

// How often a thread went to sleep and was woken: its voluntary context switches.
double reveils(pid_t fil) {
    return statut("voluntary_ctxt_switches", "/proc/self/task/" + std::to_string(fil) + "/status");
}

// The capture's run number `k`: the first holds only 10 ms, as the sound server's first cycle of a new
// recording does (190 ms `enAvance`: the input then stands ahead of the timeline from the start), the next
// ones 40 ms each.
void ecritRun(GroupeTamponTempsReel& tampon, std::int64_t k, bool enAvance = false) {
    const auto& signal = signalBalaye();
    if (k == 0) {
        tampon.ecrit(signal.data(), enAvance ? imagesParRun * 19 / 4 : imagesParRun / 4);
        return;
    }
    const auto runs = static_cast<std::int64_t>(signal.size()) / (2 * imagesParRun);
    tampon.ecrit(signal.data() + 2 * imagesParRun * ((k - 1) % runs), imagesParRun);
}

// The capture's side: runs written in real time for `duree`, every 40 ms. Gives the CPU time of its thread.
double nourrit(GroupeTamponTempsReel& tampon) {
    const double cpuAvant = tempsCpu(CLOCK_THREAD_CPUTIME_ID);
    const auto debut = std::chrono::steady_clock::now();
    for (std::int64_t k = 0; k * dureeRun < duree; ++k) {
        ecritRun(tampon, k);
        std::this_thread::sleep_until(debut + (k + 1) * dureeRun);
    }
    return tempsCpu(CLOCK_THREAD_CPUTIME_ID) - cpuAvant;
}

// The preparation step that finds `sortie` as a room of its own.
GroupeMoteur::Prepare prepare(std::shared_ptr<SortieComptee> sortie) {
    return [sortie] {
        return [](std::shared_ptr<SortieComptee> s) -> asio::awaitable<GroupeMoteur::Preparation> {
            Enceinte piece{s->id(), s->nom(), "", GenreEnceinte::autre, {}, ExigenceAcces::aucune(), std::nullopt,
                           {}};
            co_return GroupeMoteur::Preparation{std::move(piece), {s}};
        }(sortie);
    };
}

// The median and 99th percentile of pacing errors in ms.
void compteEcarts(benchmark::State& etat, std::vector<double> retards) {
    std::ranges::sort(retards);
    const auto centile = [&retards](double p) {
        return retards.empty() ? 0.0 : retards[static_cast<std::size_t>(p * static_cast<double>(retards.size() - 1))];
    };
    etat.counters["ecart_p50_ms"] = centile(0.5);
    etat.counters["ecart_p99_ms"] = centile(0.99);
}

// The feeder alone, into a ring nobody reads: the floor under every run of the engine.
void BM_NourrisseurSeul(benchmark::State& etat) {
    for (auto _ : etat) {
        GroupeTamponTempsReel tampon;
        tampon.prepare(2);
        tampon.jetteTout(true);
        etat.counters["cpu_nourrisseur_ms_par_s"] = parSeconde(nourrit(tampon));
    }
}
BENCHMARK(BM_NourrisseurSeul)->Iterations(1)->Unit(benchmark::kSecond);

// A library thread that does nothing but wake at each block's send instant (352 frames at 44.1 kHz apart) on
// one timer: the floor of any sender that hands each block over at its own instant, in CPU and in pacing
// error (the machine's own lateness in waking a thread).
void BM_CadenceSeule(benchmark::State& etat) {
    for (auto _ : etat) {
        const double cpuAvant = tempsProcessus();
        asio::io_context io;
        double reveilsFil = 0;
        std::vector<double> retards;
        retards.reserve(4096);
        auto cadence = Auralin::lance(io.get_executor(), [](std::vector<double>& r) -> asio::awaitable<void> {
            const auto periode = std::chrono::duration_cast<Auralin::Duree>(std::chrono::duration<double>(352.0 / 44100));
            Auralin::Minuterie minuterie(co_await asio::this_coro::executor);
            auto instant = Auralin::HorlogeContinue::now();
            const auto fin = instant + duree;
            while (instant < fin) {
                instant += periode;
                co_await Auralin::dorsJusqua(minuterie, instant);
                if (r.size() < r.capacity())
                    r.push_back(std::chrono::duration<double, std::milli>(Auralin::HorlogeContinue::now() - instant).count());
            }
        }(retards));
        std::thread bibliotheque([&io, &reveilsFil] {
            io.run();
            reveilsFil = reveils(static_cast<pid_t>(syscall(SYS_gettid)));
        });
        bibliotheque.join();
        const double cpu = tempsProcessus() - cpuAvant;
        etat.counters["cpu_moteur_ms_par_s"] = parSeconde(cpu);
        etat.counters["cpu_us_par_reveil"] = cpu * 1e6 / std::max(1.0, reveilsFil);
        etat.counters["reveils_par_s"] = reveilsFil / std::chrono::duration<double>(duree).count();
        compteEcarts(etat, std::move(retards));
    }
}
BENCHMARK(BM_CadenceSeule)->Iterations(1)->Unit(benchmark::kSecond);

void BM_MoteurDiffuse(benchmark::State& etat) {
    const auto nombre = etat.range(0);
    const auto encodage = etat.range(1) == 0 ? AudioEncodage::pcm : AudioEncodage::alac;
    const bool enPause = etat.range(2) == 1;
    const auto nombreFils = static_cast<std::size_t>(etat.range(3));
    for (auto _ : etat) {
        asio::io_context io;
        auto garde = asio::make_work_guard(io);
        // The library's threads, as many as the program gives its context.
        std::vector<std::atomic<pid_t>> filsBibliotheque(nombreFils);
        std::vector<std::thread> bibliotheque;
        for (auto& fil : filsBibliotheque)
            bibliotheque.emplace_back([&io, &fil] {
                fil = static_cast<pid_t>(syscall(SYS_gettid));
                io.run();
            });
        const auto cpuFils = [&bibliotheque] {
            double somme = 0;
            for (auto& fil : bibliotheque)
                somme += tempsFil(fil);
            return somme;
        };
        const auto reveilsFils = [&filsBibliotheque] {
            double somme = 0;
            for (const auto& fil : filsBibliotheque)
                somme += reveils(fil);
            return somme;
        };
        auto tampon = std::make_shared<GroupeTamponTempsReel>();
        auto moteur = GroupeMoteur::cree(io.get_executor(), encodage, tampon);

        std::vector<std::shared_ptr<SortieComptee>> sorties;
        for (std::int64_t i = 0; i < nombre; ++i) {
            auto sortie = std::make_shared<SortieComptee>("piece" + std::to_string(i), encodage, moteur->horloge());
            sorties.push_back(sortie);
            attends(io, moteur->allume(sortie->id(), prepare(sortie)));
        }
        attends(io, moteur->demarre(FormatEntree::stereo48k));
        if (enPause) attends(io, moteur->pause());

        const double cpuAvant = tempsProcessus();
        const double cpuMoteurAvant = cpuFils();
        const double reveilsAvant = reveilsFils();
        const std::int64_t allocationsAvant = allocations.load();
        const auto blocsAvant = sorties.front()->blocs.load();
        const double cpuNourrisseur = nourrit(*tampon);
        const double cpu = tempsProcessus() - cpuAvant;
        const double cpuMoteur = cpuFils() - cpuMoteurAvant;
        const auto blocs = static_cast<double>(std::max<std::int64_t>(1, sorties.front()->blocs - blocsAvant));
        const double reveilsPendant = reveilsFils() - reveilsAvant;
        etat.counters["reveils_par_bloc"] = reveilsPendant / blocs;
        etat.counters["reveils_par_s"] = reveilsPendant / std::chrono::duration<double>(duree).count();
        etat.counters["allocations_par_bloc"] = static_cast<double>(allocations.load() - allocationsAvant) / blocs;
        etat.counters["rss_mo"] = memoire("VmRSS");
        etat.counters["rss_pic_mo"] = memoire("VmHWM");

        attends(io, moteur->arrete());
        const auto compteurs = attends(io, moteur->compteursPompe());
        etat.counters["cpu_ms_par_s"] = parSeconde(cpu);
        etat.counters["cpu_moteur_ms_par_s"] = parSeconde(cpuMoteur);
        etat.counters["cpu_us_par_reveil"] = cpuMoteur * 1e6 / std::max(1.0, reveilsPendant);
        etat.counters["cpu_nourrisseur_ms_par_s"] = parSeconde(cpuNourrisseur);
        compteEcarts(etat, sorties.front()->retards);
        etat.counters["blocs_par_sortie"] = static_cast<double>(sorties.front()->blocs);
        etat.counters["silences"] = static_cast<double>(compteurs.blocsDeSilence);
        etat.counters["en_retard"] = static_cast<double>(compteurs.blocsEnRetard);
        moteur.reset();
        garde.reset();
        io.stop();
        for (auto& fil : bibliotheque)
            fil.join();
    }
}
// The program runs its library's context on one thread; one room of each encoding also on two, where each
// block wakes both threads: what a second thread would cost.
BENCHMARK(BM_MoteurDiffuse)
    ->ArgNames({"sorties", "alac", "pause", "fils"})
    ->ArgsProduct({{1, 2, 4}, {0, 1}, {0}, {1}})
    ->ArgsProduct({{1}, {0, 1}, {0}, {2}})
    ->Args({1, 1, 1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

namespace {

// On virtual time: the runs from `premier` up to `fin`, each at its instant, `enAvance` coming 500 ppm faster;
// the engine does all its work at each instant. Gives the run after the last written.
std::int64_t nourritEnTempsVirtuel(AuralinTests::TempsVirtuel& temps, GroupeTamponTempsReel& tampon,
                                   Auralin::Instant debut, std::int64_t premier, Auralin::Duree fin, bool enAvance) {
    const auto periode = std::chrono::duration_cast<Auralin::Duree>(dureeRun * (enAvance ? 1 - 500e-6 : 1.0));
    std::int64_t k = premier;
    for (; k * periode < fin; ++k) {
        temps.avanceJusqua(debut + k * periode);
        ecritRun(tampon, k, enAvance);
    }
    return k;
}

// The stretch measured, a call of its own (never inlined) so that callgrind can count it alone.
[[gnu::noinline]] std::int64_t mesureEnTempsVirtuel(AuralinTests::TempsVirtuel& temps, GroupeTamponTempsReel& tampon,
                                  Auralin::Instant debut, std::int64_t premier, Auralin::Duree fin, bool enAvance) {
    return nourritEnTempsVirtuel(temps, tampon, debut, premier, fin, enAvance);
}

// The engine's own work while its pump follows the input's pace, against the same work steady: on virtual
// time, so that neither waiting nor waking counts and callgrind counts the same at every run
// (`valgrind --tool=callgrind --toggle-collect='*mesureEnTempsVirtuel*'`; valgrind 3.19 stops at the load of
// libhwy, which libavcodec loads, unless its `hwy::platform::TimerResolution()` is stubbed by LD_PRELOAD). A minute of audio fed as above, to
// one PCM output or to a PCM and an ALAC one, that only count their blocks. With `suivi`, the input stands
// 190 ms ahead from the start and comes 500 ppm faster: it nears the backlog cut at once, and the pump follows
// it (reading it faster, through its resampler) from its sixth second to the end. Reports the process's CPU
// per second of audio over the last 50 s (`cpu_ms_par_s`), and the frames the following took from the input.
void BM_MoteurEnTempsVirtuel(benchmark::State& etat) {
    const auto nombre = etat.range(0);
    const bool suivi = etat.range(1) == 1;
    constexpr auto avantMesure = 10s;
    constexpr auto toutEnTout = 60s;
    for (auto _ : etat) {
        AuralinTests::TempsVirtuel temps(AuralinTests::TempsVirtuel::Dehors::aucun);
        auto tampon = std::make_shared<GroupeTamponTempsReel>();
        auto moteur = GroupeMoteur::cree(temps.executeur(), AudioEncodage::pcm, tampon);
        std::vector<std::shared_ptr<SortieComptee>> sorties;
        for (std::int64_t i = 0; i < nombre; ++i) {
            const auto encodage = i == 0 ? AudioEncodage::pcm : AudioEncodage::alac;
            sorties.push_back(
                std::make_shared<SortieComptee>("piece" + std::to_string(i), encodage, moteur->horloge()));
            temps.execute([](std::shared_ptr<GroupeMoteur> m, std::shared_ptr<SortieComptee> s) -> asio::awaitable<void> {
                co_await m->allume(s->id(), prepare(s));
            }(moteur, sorties.back()));
        }
        temps.execute([](std::shared_ptr<GroupeMoteur> m) -> asio::awaitable<void> {
            co_await m->demarre(FormatEntree::stereo48k);
        }(moteur));

        const auto debut = temps.maintenant();
        const auto suivant = nourritEnTempsVirtuel(temps, *tampon, debut, 0, avantMesure, suivi);
        const double cpuAvant = tempsProcessus();
        mesureEnTempsVirtuel(temps, *tampon, debut, suivant, toutEnTout, suivi);
        const double cpu = tempsProcessus() - cpuAvant;

        GroupeCompteursPompe compteurs;
        temps.execute([](std::shared_ptr<GroupeMoteur> m, GroupeCompteursPompe& c) -> asio::awaitable<void> {
            c = co_await m->compteursPompe();
            co_await m->arrete();
        }(moteur, compteurs));
        etat.counters["cpu_ms_par_s"] = cpu * 1000 / std::chrono::duration<double>(toutEnTout - avantMesure).count();
        etat.counters["images_retirees"] = static_cast<double>(compteurs.imagesRetirees - compteurs.imagesAjoutees);
        etat.counters["blocs_par_sortie"] = static_cast<double>(sorties.front()->blocs);
        etat.counters["silences"] = static_cast<double>(compteurs.blocsDeSilence);
    }
}
BENCHMARK(BM_MoteurEnTempsVirtuel)
    ->ArgNames({"sorties", "suivi"})
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
