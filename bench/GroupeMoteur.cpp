// What streaming costs the sender, outputs aside: the group engine and its pump fed as the capture feeds them
// (10 ms runs of 48 kHz float stereo, in real time) and sending to 1, 2 and 4 outputs that only count their
// blocks. Reports the process CPU time per second of audio, and the resident memory at the end of the run
// (its peak too) — the target with four rooms is 40 MB at most.

#include "airplay/Groupe/GroupeMoteur.hpp"
#include "bench/Attente.hpp"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;

namespace {

constexpr auto duree = 10s;
constexpr std::int64_t dixMs = 480;

// An output that takes every block and sends nothing.
class SortieComptee final : public GroupeSortie {
public:
    explicit SortieComptee(std::string nom) : id_(nom), nom_(std::move(nom)) {}

    const IdentifiantEnceinte& id() const noexcept override { return id_; }
    const std::string& nom() const noexcept override { return nom_; }
    AudioEncodage encodage() const noexcept override { return AudioEncodage::pcm; }
    bool piloteVolume() const noexcept override { return true; }
    asio::awaitable<void> ouvre(GroupeContexteSortie) override { co_return; }
    void recois(const AudioBloc& bloc) noexcept override {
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

    std::int64_t blocs = 0;
    std::int64_t octets = 0;

private:
    IdentifiantEnceinte id_;
    std::string nom_;
    GroupeFluxEtats etats_{GroupeEtatSortie::lecture()};
};

double tempsProcessus() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// "VmRSS" or "VmHWM" of this process, in MB.
double memoire(const std::string& cle) {
    std::ifstream statut("/proc/self/status");
    for (std::string ligne; std::getline(statut, ligne);)
        if (ligne.starts_with(cle + ":")) return std::stod(ligne.substr(cle.size() + 1)) / 1024;
    return 0;
}

void BM_MoteurDiffuse(benchmark::State& etat) {
    const auto nombre = etat.range(0);
    for (auto _ : etat) {
        asio::io_context io;
        auto garde = asio::make_work_guard(io);
        std::thread bibliotheque([&io] { io.run(); });
        auto tampon = std::make_shared<GroupeTamponTempsReel>();
        auto moteur = GroupeMoteur::cree(io.get_executor(), AudioEncodage::pcm, tampon);

        std::vector<std::shared_ptr<SortieComptee>> sorties;
        for (std::int64_t i = 0; i < nombre; ++i) {
            auto sortie = std::make_shared<SortieComptee>("piece" + std::to_string(i));
            sorties.push_back(sortie);
            GroupeMoteur::Prepare prepare = [sortie] {
                return [](std::shared_ptr<SortieComptee> s) -> asio::awaitable<GroupeMoteur::Preparation> {
                    Enceinte piece{s->id(), s->nom(), "", GenreEnceinte::autre, {}, ExigenceAcces::aucune(),
                                   std::nullopt, {}};
                    co_return GroupeMoteur::Preparation{std::move(piece), {s}};
                }(sortie);
            };
            attends(io, moteur->allume(sortie->id(), prepare));
        }
        attends(io, moteur->demarre(FormatEntree::stereo48k));

        const std::vector<float> entree(2 * dixMs, 0.25F);
        const double cpuAvant = tempsProcessus();
        auto prochain = std::chrono::steady_clock::now();
        const auto fin = prochain + duree;
        while (prochain < fin) {
            tampon->ecrit(entree.data(), dixMs);
            prochain += 10ms;
            std::this_thread::sleep_until(prochain);
        }
        const double cpu = tempsProcessus() - cpuAvant;
        etat.counters["rss_mo"] = memoire("VmRSS");
        etat.counters["rss_pic_mo"] = memoire("VmHWM");

        attends(io, moteur->arrete());
        const auto compteurs = attends(io, moteur->compteursPompe());
        etat.counters["cpu_ms_par_s"] = cpu * 1000 / std::chrono::duration<double>(duree).count();
        etat.counters["blocs_par_sortie"] = static_cast<double>(sorties.front()->blocs);
        etat.counters["silences"] = static_cast<double>(compteurs.blocsDeSilence);
        etat.counters["en_retard"] = static_cast<double>(compteurs.blocsEnRetard);
        moteur.reset();
        garde.reset();
        io.stop();
        bibliotheque.join();
    }
}
BENCHMARK(BM_MoteurDiffuse)->ArgName("sorties")->Arg(1)->Arg(2)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
