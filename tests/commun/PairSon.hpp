#pragma once
// A real sound server for a test: headless PulseAudio 16 (outils/pair-pulseaudio.sh) or PipeWire with its
// pulse server (outils/pair-pipewire.sh), in a private runtime folder, with two null sinks "speakers" (the
// default) and "other". The process's PULSE_SERVER and XDG_STATE_HOME point into it while it runs, so that
// every connection made meanwhile, in the test and in the programs it starts, reaches this server and its
// files stay private. Read back with `pactl`, independently of the code under test.

#include "tests/commun/AttendsQue.hpp"
#include "tests/commun/CommandeShell.hpp"
#include "tests/commun/Processus.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace AuralinTests {

enum class ServeurSon { pulseaudio, pipewire };

inline std::string nomServeur(ServeurSon serveur) {
    return serveur == ServeurSon::pulseaudio ? "PulseAudio" : "PipeWire";
}

class PairSon {
public:
    struct Puits {
        std::uint32_t index = 0;
        std::string nom;
    };
    struct Flux {
        std::uint32_t index = 0;
        std::uint32_t puits = 0;
        std::uint32_t client = 0;
    };

    explicit PairSon(ServeurSon serveur, const std::string& options = "") : serveur_(serveur) {
        std::string sortie;
        const bool demarre = executeShell(script() + " start " + options + " 2>&1", sortie);
        std::istringstream lignes(sortie);
        for (std::string ligne; std::getline(lignes, ligne);)
            if (const auto egal = ligne.find('='); egal != std::string::npos)
                valeurs_[ligne.substr(0, egal)] = ligne.substr(egal + 1);
        if (!demarre || !valeurs_.contains("SERVEUR")) {
            arrete();
            throw std::runtime_error(script() + " ne démarre pas : " + sortie);
        }
        ::setenv("PULSE_SERVER", valeurs_.at("SERVEUR").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (dossier() + "/etat").c_str(), 1);
    }
    ~PairSon() { arrete(); }
    PairSon(const PairSon&) = delete;
    PairSon& operator=(const PairSon&) = delete;

    ServeurSon serveur() const { return serveur_; }
    // PulseAudio only: stops the server and starts it again on the same socket.
    bool redemarre() const {
        std::string sortie;
        return executeShell(script() + " restart " + dossier() + " 2>&1", sortie);
    }
    const std::string& dossier() const { return valeurs_.at("DOSSIER"); }
    // Its socket, as clients reach it (PULSE_SERVER's value, "unix:…").
    const std::string& adresse() const { return valeurs_.at("SERVEUR"); }
    // The server's own rate: what a file must be played at to reach a capture sink unresampled.
    std::uint32_t frequence() const { return serveur_ == ServeurSon::pulseaudio ? 44100 : 48000; }

    // PipeWire only: sets one of its graph's settings (`pw-metadata -n settings 0 CLE VALEUR`), as a desktop
    // tool does; whether it was taken.
    bool regleGraphe(const std::string& cle, const std::string& valeur) const {
        std::string sortie;
        return executeShell("env PIPEWIRE_RUNTIME_DIR=" + dossier() + "/run pw-metadata -n settings 0 " + cle + " " +
                                valeur + " 2>&1",
                            sortie);
    }

    // Runs `pactl ARGUMENTS`; its output, or none when it fails. PipeWire's pulse server answers a new
    // connection's greeting only once its view of the graph has settled, and a client that changes its
    // streams' properties all the time keeps unsettling it: on two loaded cores pactl then waited up to 25 s,
    // or gave up at libpulse's 30 s ("Connection failure: Timeout") before it had sent its command. Such a
    // run is made again; one that never gets through ends the test with that reason, rather than passing for
    // an empty list.
    std::optional<std::string> pactl(const std::string& arguments) const {
        constexpr int essais = 3;
        std::string erreurs = dossier() + "/pactl-XXXXXX";
        const int descripteur = ::mkstemp(erreurs.data());
        if (descripteur < 0) throw std::runtime_error("pas de fichier pour les erreurs de pactl");
        ::close(descripteur);
        for (int essai = 1;; ++essai) {
            std::string sortie;
            // In the C locale, so that its messages read the same under every test's locale.
            const bool reussi = executeShell("LC_ALL=C pactl " + arguments + " 2>" + erreurs, sortie);
            std::ifstream entree(erreurs);
            const std::string message{std::istreambuf_iterator<char>(entree), {}};
            const bool pasConnecte =
                !reussi && message.find("Connection failure: Timeout") != std::string::npos;
            if (pasConnecte && essai < essais) continue;
            std::remove(erreurs.c_str());
            if (pasConnecte) {
                const auto raison = message.substr(0, message.find_last_not_of('\n') + 1);
                throw std::runtime_error("pactl " + arguments +
                                         " : le serveur n'a pas pris sa connexion en " +
                                         std::to_string(essais) + " essais : " + raison);
            }
            if (!reussi) return std::nullopt;
            return sortie;
        }
    }

    std::vector<Puits> puits() const {
        std::vector<Puits> liste;
        std::istringstream lignes(pactl("list short sinks").value_or(""));
        for (std::string ligne; std::getline(lignes, ligne);) {
            std::istringstream champs(ligne);
            Puits puits;
            if (champs >> puits.index >> puits.nom) liste.push_back(puits);
        }
        return liste;
    }
    // What the server says a sink is doing: RUNNING, IDLE or SUSPENDED; empty when there is no such sink.
    std::string etatPuits(const std::string& nom) const {
        std::istringstream lignes(pactl("list short sinks").value_or(""));
        for (std::string ligne; std::getline(lignes, ligne);) {
            std::istringstream champs(ligne);
            std::string index, nomPuits, module, format, canaux, frequence, etat;
            if (champs >> index >> nomPuits >> module >> format >> canaux >> frequence >> etat && nomPuits == nom)
                return etat;
        }
        return "";
    }
    std::optional<std::uint32_t> indexPuits(const std::string& nom) const {
        for (const auto& puits : puits())
            if (puits.nom == nom) return puits.index;
        return std::nullopt;
    }
    // PipeWire only: how many graph cycles its log says the node named `noeud` missed (still to run as the
    // next cycle began: "(NOEUD-ID) client too slow! …") since the server started.
    std::size_t cyclesManques(const std::string& noeud) const {
        std::ifstream journal(dossier() + "/pipewire.log");
        const auto manque = "(" + noeud + "-";
        std::size_t cycles = 0;
        for (std::string ligne; std::getline(journal, ligne);) {
            const auto nom = ligne.find(manque);
            if (nom != std::string::npos && ligne.find(") client too slow!", nom) != std::string::npos)
                ++cycles;
        }
        return cycles;
    }
    // Our capture sinks still on the server.
    std::vector<Puits> puitsDeCapture() const {
        std::vector<Puits> notres;
        for (const auto& puits : puits())
            if (puits.nom.starts_with("auralin-capture")) notres.push_back(puits);
        return notres;
    }
    // The tags ("<pid>-<uuid>") of the sinks that carry our capture property.
    std::vector<std::string> etiquettesDeCapture() const {
        std::vector<std::string> etiquettes;
        std::istringstream lignes(pactl("list sinks").value_or(""));
        const std::string cle = "auralin.capture = \"";
        for (std::string ligne; std::getline(lignes, ligne);)
            if (const auto debut = ligne.find(cle); debut != std::string::npos) {
                const auto valeur = ligne.substr(debut + cle.size());
                etiquettes.push_back(valeur.substr(0, valeur.find('"')));
            }
        return etiquettes;
    }

    std::vector<Flux> flux() const {
        std::vector<Flux> liste;
        std::istringstream lignes(pactl("list short sink-inputs").value_or(""));
        for (std::string ligne; std::getline(lignes, ligne);) {
            std::istringstream champs(ligne);
            Flux flux;
            std::string puits, client;
            if (champs >> flux.index >> puits >> client) {
                // "-" while PipeWire moves the stream.
                flux.puits = puits == "-" ? UINT32_MAX : static_cast<std::uint32_t>(std::stoul(puits));
                flux.client = client == "-" ? UINT32_MAX : static_cast<std::uint32_t>(std::stoul(client));
                liste.push_back(flux);
            }
        }
        return liste;
    }
    std::vector<Flux> fluxDuClient(std::uint32_t client) const {
        std::vector<Flux> siens;
        for (const auto& flux : flux())
            if (flux.client == client) siens.push_back(flux);
        return siens;
    }
    // The sink the client's streams are all on, when they all are on one sink.
    std::optional<std::string> puitsDuClient(std::uint32_t client) const {
        const auto siens = fluxDuClient(client);
        if (siens.empty()) return std::nullopt;
        for (const auto& flux : siens)
            if (flux.puits != siens.front().puits) return std::nullopt;
        for (const auto& puits : puits())
            if (puits.index == siens.front().puits) return puits.nom;
        return std::nullopt;
    }

    // The clients that declare process `pid` (application.process.id).
    std::vector<std::uint32_t> clientsDuProcessus(pid_t pid) const {
        std::vector<std::uint32_t> siens;
        std::istringstream lignes(pactl("list clients").value_or(""));
        const std::string entete = "Client #";
        const std::string declare = "application.process.id = \"" + std::to_string(pid) + "\"";
        std::uint32_t index = 0;
        for (std::string ligne; std::getline(lignes, ligne);) {
            if (ligne.starts_with(entete))
                index = static_cast<std::uint32_t>(std::stoul(ligne.substr(entete.size())));
            else if (ligne.find(declare) != std::string::npos)
                siens.push_back(index);
        }
        return siens;
    }

    // The client named `nom` that has a stream, once it has one.
    std::optional<std::uint32_t> clientQuiJoue(const std::string& nom) const {
        std::optional<std::uint32_t> trouve;
        attendsQue([&] {
            std::istringstream lignes(pactl("list short clients").value_or(""));
            for (std::string ligne; std::getline(lignes, ligne);) {
                std::istringstream champs(ligne);
                std::uint32_t index = 0;
                std::string pilote, nomClient;
                if (champs >> index >> pilote >> nomClient && nomClient == nom && !fluxDuClient(index).empty()) {
                    trouve = index;
                    return true;
                }
            }
            return false;
        });
        return trouve;
    }

    // Records about a second of a sink's monitor as 16-bit samples. The sink is woken once the recording
    // is attached: a fresh null sink of PulseAudio renders only every 2 s otherwise.
    std::vector<std::int16_t> ecouteMoniteur(const std::string& puits) const {
        const auto fichier = dossier() + "/moniteur-" + puits + ".raw";
        std::string sortie;
        executeShell("parec --raw --latency-msec=20 --format=s16le --channels=2 --rate=" +
                         std::to_string(frequence()) + " -d " + puits + ".monitor > " + fichier +
                         " & p=$!; sleep 0.2; pactl suspend-sink " + puits + " 1; pactl suspend-sink " + puits +
                         " 0; sleep 0.8; kill $p; wait $p",
                     sortie);
        std::ifstream entree(fichier, std::ios::binary);
        const std::string octets{std::istreambuf_iterator<char>(entree), {}};
        std::vector<std::int16_t> echantillons(octets.size() / 2);
        if (!echantillons.empty()) std::memcpy(echantillons.data(), octets.data(), echantillons.size() * 2);
        return echantillons;
    }

private:
    std::string script() const {
        const char* racine = std::getenv("AURALIN_RACINE");
        return std::string(racine ? racine : ".") + "/outils/" +
               (serveur_ == ServeurSon::pulseaudio ? "pair-pulseaudio.sh" : "pair-pipewire.sh");
    }

    void arrete() {
        if (!valeurs_.contains("DOSSIER")) return;
        std::string sortie;
        executeShell(script() + " stop " + valeurs_.at("DOSSIER") + " 2>&1", sortie);
        valeurs_.erase("DOSSIER");
        ::unsetenv("PULSE_SERVER");
    }

    ServeurSon serveur_;
    std::map<std::string, std::string> valeurs_;
};

// Whether a sink is woken before its monitor is recorded: a fresh null sink of PulseAudio renders only every
// 2 s otherwise. A sink that plays already, as one a capture reads, is left alone: suspending it would cut
// what the capture reads.
enum class ReveilPuits { suspendEtReprend, dejaEnMarche };

// Records a sink's monitor as 32-bit floats from its making, once the sink is woken, to `arrete`, which gives
// the samples.
class EnregistrementMoniteur {
public:
    EnregistrementMoniteur(const PairSon& son, const std::string& puits,
                           ReveilPuits reveil = ReveilPuits::suspendEtReprend)
        : fichier_(son.dossier() + "/enregistrement-" + puits + ".raw"),
          parec_({"sh", "-c",
                  "exec parec --raw --latency-msec=20 --format=float32le --channels=2 --rate=" +
                      std::to_string(son.frequence()) + " -d " + puits + ".monitor > " + fichier_}) {
        const auto ecoute = [&] {
            std::optional<std::string> source;
            std::istringstream sources(son.pactl("list short sources").value_or(""));
            for (std::string ligne; std::getline(sources, ligne);) {
                std::istringstream champs(ligne);
                std::string index, nom;
                if (champs >> index >> nom && nom == puits + ".monitor") source = index;
            }
            std::istringstream sorties(son.pactl("list short source-outputs").value_or(""));
            for (std::string ligne; std::getline(sorties, ligne);) {
                std::istringstream champs(ligne);
                std::string index, depuis;
                if (champs >> index >> depuis && depuis == source) return true;
            }
            return false;
        };
        if (!attendsQue(ecoute)) throw std::runtime_error("parec n'enregistre pas " + puits);
        if (reveil == ReveilPuits::dejaEnMarche) return;
        son.pactl("suspend-sink " + puits + " 1");
        son.pactl("suspend-sink " + puits + " 0");
    }

    std::vector<float> arrete() {
        parec_.arrete();
        std::ifstream entree(fichier_, std::ios::binary);
        const std::string octets{std::istreambuf_iterator<char>(entree), {}};
        std::vector<float> echantillons(octets.size() / 4);
        if (!echantillons.empty()) std::memcpy(echantillons.data(), octets.data(), echantillons.size() * 4);
        return echantillons;
    }

private:
    std::string fichier_;
    Processus parec_;
};

// What a recording of a sink's monitor (interleaved stereo floats) holds of sound: its peak in dBFS (-200 for
// digital silence) and for how long it is above -60 dBFS.
struct Audible {
    double creteDBFS = -200;
    double millisecondes = 0;
};

inline Audible audible(const std::vector<float>& enregistrement, std::uint32_t frequence) {
    float crete = 0;
    std::size_t entendues = 0;
    for (std::size_t i = 0; i + 1 < enregistrement.size(); i += 2) {
        const auto image = std::max(std::fabs(enregistrement[i]), std::fabs(enregistrement[i + 1]));
        crete = std::max(crete, image);
        if (image > 0.001f) ++entendues;
    }
    return {crete > 0 ? 20 * std::log10(crete) : -200, static_cast<double>(entendues) * 1000.0 / frequence};
}

// A music app as the capture sees one: paplay playing a file, declaring itself as `binaire` (with
// application.id `idApp`, and media.role `role` when given), on `puits` or the default sink.
class AppMusique {
public:
    AppMusique(const std::string& fichier, const std::string& binaire, const std::string& idApp,
               const std::string& puits = "", const std::string& role = "")
        : processus_(arguments(fichier, binaire, idApp, puits, role)) {}

private:
    static std::vector<std::string> arguments(const std::string& fichier, const std::string& binaire,
                                              const std::string& idApp, const std::string& puits,
                                              const std::string& role) {
        std::vector<std::string> liste{"env",
                                       "PULSE_PROP=application.process.binary=" + binaire +
                                           " application.id=" + idApp + (role.empty() ? "" : " media.role=" + role),
                                       "paplay", "--client-name=" + binaire};
        if (!puits.empty()) liste.push_back("--device=" + puits);
        liste.push_back(fichier);
        return liste;
    }

    Processus processus_;
};

// A 16-bit stereo WAV file of these interleaved samples.
inline void ecrisWav(const std::string& fichier, std::uint32_t frequence,
                     const std::vector<std::int16_t>& echantillons) {
    std::ofstream sortie(fichier, std::ios::binary);
    const auto mot32 = [&](std::uint32_t v) { sortie.write(reinterpret_cast<const char*>(&v), 4); };
    const auto mot16 = [&](std::uint16_t v) { sortie.write(reinterpret_cast<const char*>(&v), 2); };
    const auto octets = static_cast<std::uint32_t>(echantillons.size() * 2);
    sortie.write("RIFF", 4);
    mot32(36 + octets);
    sortie.write("WAVEfmt ", 8);
    mot32(16);
    mot16(1);
    mot16(2);
    mot32(frequence);
    mot32(frequence * 4);
    mot16(4);
    mot16(16);
    sortie.write("data", 4);
    mot32(octets);
    sortie.write(reinterpret_cast<const char*>(echantillons.data()), octets);
}

// A 16-bit stereo WAV file of `secondes` of a signal that never repeats (a 32-bit linear congruential
// sequence at a quarter of full scale, from `graine`), so that any stretch of it says where in the file it was
// taken; its samples are returned.
inline std::vector<std::int16_t> ecrisSignal(const std::string& fichier, std::uint32_t frequence, double secondes,
                                             std::uint32_t graine = 12345) {
    const auto images = static_cast<std::uint32_t>(frequence * secondes);
    std::vector<std::int16_t> echantillons(2 * static_cast<std::size_t>(images));
    std::uint32_t etat = graine;
    for (auto& echantillon : echantillons) {
        etat = etat * 1664525u + 1013904223u;
        echantillon = static_cast<std::int16_t>(static_cast<std::int32_t>(etat >> 16) - 32768) / 4;
        if (echantillon == 0) echantillon = 1;
    }
    ecrisWav(fichier, frequence, echantillons);
    return echantillons;
}

} // namespace AuralinTests
