// From lighting a speaker to its first packet of the group's audio at the speaker: what a listener waits,
// beyond the speaker's fixed latency (1.5 s), between a tap on a room and the sound. The group engine runs on
// a thread of its own, fed as the capture feeds it (10 ms runs of 48 kHz float stereo, in real time), and
// lights one speaker through the output factory, as the sending facade does once discovery has found it:
// - AirPlay 1: a local fake speaker on its own thread, which records each datagram when it arrives;
// - AirPlay 2: the test receiver, whose journal line for each audio packet is timed when it is read.
// Two cases: the stream already runs (a room joins), or the start follows the lighting (the first room, the
// capture ready at once). The packets the session sends by itself (its silence) are not counted: only one
// carrying a timestamp of a block the engine gave the output.

#include "airplay/Groupe/GroupeMoteur.hpp"
#include "airplay/Groupe/GroupeSorties.hpp"
#include "airplay/Audio/AudioEnTeteRTP.hpp"
#include "bench/Attente.hpp"
#include "bench/EnceinteRaopSurFil.hpp"
#include "tests/commun/RecepteurAirPlay2.hpp"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using Horloge = std::chrono::steady_clock;

namespace {

constexpr std::int64_t dixMs = 480;
constexpr auto attenteMax = 5s;

// An output of the factory that notes the timestamp of every block the engine gives it.
class SortieNotee final : public GroupeSortie {
public:
    explicit SortieNotee(std::shared_ptr<GroupeSortie> sortie) : sortie_(std::move(sortie)) {}

    const IdentifiantEnceinte& id() const noexcept override { return sortie_->id(); }
    const std::string& nom() const noexcept override { return sortie_->nom(); }
    AudioEncodage encodage() const noexcept override { return sortie_->encodage(); }
    bool piloteVolume() const noexcept override { return sortie_->piloteVolume(); }
    asio::awaitable<void> ouvre(GroupeContexteSortie contexte) override { return sortie_->ouvre(std::move(contexte)); }
    void recois(const AudioBloc& bloc) noexcept override {
        {
            std::lock_guard verrou(garde_);
            horodatages_.insert(bloc.horodatage);
        }
        sortie_->recois(bloc);
    }
    asio::awaitable<void> vide() override { return sortie_->vide(); }
    asio::awaitable<void> reprend() override { return sortie_->reprend(); }
    asio::awaitable<void> regleVolume(double niveau) override { return sortie_->regleVolume(niveau); }
    asio::awaitable<void> ferme() override { return sortie_->ferme(); }
    GroupeFluxEtats::Abonnement etats() override { return sortie_->etats(); }
    asio::awaitable<GroupeBilanSortie> bilan() override { return sortie_->bilan(); }

    bool aRecu(std::uint32_t horodatage) const {
        std::lock_guard verrou(garde_);
        return horodatages_.contains(horodatage);
    }

private:
    std::shared_ptr<GroupeSortie> sortie_;
    mutable std::mutex garde_;
    std::set<std::uint32_t> horodatages_;
};

DecouverteEnceinte enceinte(std::uint16_t port, TexteTXT txtRaop) {
    const IdentifiantEnceinte id("AA:BB:CC:DD:EE:01");
    DecouverteAppareil appareil{id, "Banc", {"127.0.0.1", port}, {}, std::move(txtRaop), std::nullopt, std::nullopt};
    return DecouverteEnceinte{.enceinte = {.id = id,
                                           .nom = "Banc",
                                           .modele = "",
                                           .genre = GenreEnceinte::autre,
                                           .adresses = {},
                                           .acces = ExigenceAcces::aucune(),
                                           .volumeInitial = std::nullopt,
                                           .membres = {}},
                              .appareils = {std::move(appareil)},
                              .chefDesigne = true};
}

// The speaker of each kind: its device as discovery would give it, and when the first packet of the group's
// audio reached it.
struct EnceinteAirPlay1 {
    EnceinteRaopSurFil enceinte;

    DecouverteEnceinte decouverte() const {
        return ::enceinte(enceinte.rtsp->port(), {{"et", "0"}, {"cn", "0,1"}, {"am", "Banc"}});
    }
    std::optional<Horloge::time_point> premierBloc(const SortieNotee& sortie) const {
        for (const auto& d : enceinte.udp->datagrammes(Tests::EnregistreurUDP::Canal::audio))
            if (sortie.aRecu(AudioEnTeteRTP::lisant(d.donnee).horodatage))
                return Horloge::now() - (Auralin::HorlogeContinue::now() - d.recuA);
        return std::nullopt;
    }
};

struct EnceinteAirPlay2 {
    RecepteurAirPlay2 recepteur;

    DecouverteEnceinte decouverte() const { return ::enceinte(recepteur.port(), {}); }
    std::optional<Horloge::time_point> premierBloc(const SortieNotee& sortie) {
        return recepteur.arrivee([&sortie](const std::string& ligne) {
            const auto position = ligne.find(" horodatage=");
            return ligne.starts_with("audio ") && position != std::string::npos &&
                   sortie.aRecu(static_cast<std::uint32_t>(std::stoul(ligne.substr(position + 12))));
        });
    }
};

// The engine on its context's own thread, fed from the benchmark's thread as the capture feeds it.
struct Emetteur {
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> garde = asio::make_work_guard(io);
    std::thread fil{[this] { io.run(); }};
    std::shared_ptr<GroupeTamponTempsReel> tampon = std::make_shared<GroupeTamponTempsReel>();
    std::shared_ptr<GroupeMoteur> moteur = GroupeMoteur::cree(io.get_executor(), AudioEncodage::pcm, tampon);
    std::vector<float> entree = std::vector<float>(2 * dixMs, 0.25F);
    Horloge::time_point prochainTour = Horloge::now();

    ~Emetteur() {
        attends(io, moteur->arrete());
        moteur.reset();
        garde.reset();
        io.stop();
        fil.join();
    }

    // One run of capture, then a real wait for the next one.
    void tour() {
        tampon->ecrit(entree.data(), dixMs);
        prochainTour += 10ms;
        std::this_thread::sleep_until(prochainTour);
    }
};

template <typename Type> void allumageJusquAuPremierBloc(benchmark::State& etat) {
    const bool fluxEnCours = etat.range(0) != 0;
    double allumage = 0;
    for (auto _ : etat) {
        Type recepteur;
        Emetteur emetteur;
        if (fluxEnCours) {
            attends(emetteur.io, emetteur.moteur->demarre(FormatEntree::stereo48k));
            for (int i = 0; i < 50; ++i)
                emetteur.tour();
        }
        auto sortie = std::make_shared<SortieNotee>(groupeSorties(recepteur.decouverte(), AudioEncodage::pcm).at(0));
        GroupeMoteur::Prepare prepare = [&recepteur, sortie] {
            return [](Enceinte piece, std::shared_ptr<SortieNotee> s) -> asio::awaitable<GroupeMoteur::Preparation> {
                co_return GroupeMoteur::Preparation{std::move(piece), {std::move(s)}};
            }(recepteur.decouverte().enceinte, sortie);
        };

        // The capture goes on while the engine lights the speaker.
        std::atomic<bool> allumee = false;
        const auto appel = Horloge::now();
        Auralin::lance(emetteur.io.get_executor(), [&]() -> asio::awaitable<void> {
            co_await emetteur.moteur->allume(sortie->id(), prepare);
            allumage += std::chrono::duration<double>(Horloge::now() - appel).count();
            if (!fluxEnCours) co_await emetteur.moteur->demarre(FormatEntree::stereo48k);
            allumee = true;
        }());
        emetteur.prochainTour = appel;
        std::optional<Horloge::time_point> arrivee;
        while (!allumee || !(arrivee = recepteur.premierBloc(*sortie))) {
            if (Horloge::now() - appel > attenteMax) throw std::runtime_error("aucun bloc du groupe reçu");
            emetteur.tour();
        }
        etat.SetIterationTime(std::chrono::duration<double>(*arrivee - appel).count());
    }
    etat.counters["allume_ms"] = 1e3 * allumage / static_cast<double>(etat.iterations());
}

// The stream already running, then started after the lighting.
void deuxCas(benchmark::internal::Benchmark* banc) {
    banc->ArgName("flux_en_cours")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
}

} // namespace

BENCHMARK(allumageJusquAuPremierBloc<EnceinteAirPlay1>)->Name("AirPlay1_faux")->Apply(deuxCas);
BENCHMARK(allumageJusquAuPremierBloc<EnceinteAirPlay2>)->Name("AirPlay2_recepteur_de_test")->Apply(deuxCas);
