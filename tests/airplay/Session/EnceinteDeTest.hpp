#pragma once
// The exchanges that come before audio and events flow, made plainly against the AirPlay 2 test receiver:
// pairing, the session SETUP (which names the event port) and the stream SETUP (which hands over the stream
// key and names the audio and control ports). The receiver's journal lines are read back as key=value
// fields.

#include "airplay/Appairage/AppairageSecret.hpp"
#include "airplay/Appairage/AppairageTransitoire.hpp"
#include "airplay/Rtsp/ClientRTSP.hpp"
#include "tests/commun/RecepteurAirPlay2.hpp"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace AuralinAirPlay::Essais {

struct SessionDeTest {
    std::shared_ptr<ClientRTSP> client;
    std::optional<AppairageSecret> secret;
    std::optional<std::uint16_t> portEvenements;
    std::uint16_t portAudio = 0;
    std::uint16_t portControle = 0;
};

inline const std::string urlDeTest = "rtsp://127.0.0.1/1";

inline std::optional<std::uint16_t> port(const DictionnairePlist& dictionnaire, const std::string& cle) {
    const auto valeur = dictionnaire.find(cle);
    if (valeur == dictionnaire.end()) return std::nullopt;
    const auto nombre = valeur->second.entierNonSigne();
    if (!nombre || *nombre == 0 || *nombre > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(*nombre);
}

// Paired and past the session SETUP.
inline asio::awaitable<SessionDeTest> etablisSession(std::uint16_t portRecepteur) {
    SessionDeTest session;
    session.client = co_await ClientRTSP::connecte("127.0.0.1", portRecepteur);
    session.secret.emplace(co_await AppairageTransitoire::appaire(*session.client));
    RequeteRTSP setup("SETUP", urlDeTest);
    setup.metCorpsPlist({{"deviceID", "AA:BB:CC:DD:EE:FF"},
                         {"macAddress", "AA:BB:CC:DD:EE:FF"},
                         {"sessionUUID", "6B2C0F9E-3D4A-4F1B-9C8D-0E1F2A3B4C5D"},
                         {"timingProtocol", "NTP"},
                         {"timingPort", 7011},
                         {"isMultiSelectAirPlay", true},
                         {"groupContainsGroupLeader", false},
                         {"senderSupportsRelay", false},
                         {"statsCollectionEnabled", false},
                         {"model", "iPhone14,3"},
                         {"name", "Auralin"},
                         {"osName", "iPhone OS"},
                         {"osVersion", "16.5"},
                         {"osBuildVersion", "20F66"},
                         {"sourceVersion", "690.7.1"}});
    const auto reponse = co_await session.client->envoie(std::move(setup));
    session.portEvenements = port(reponse.plist(), "eventPort");
    co_return session;
}

// Past the stream SETUP of a PCM stream sealed with `cle`, whose control port is `portControle`.
inline asio::awaitable<void> etablisFlux(SessionDeTest& session, const Octets& cle,
                                         std::uint16_t portControle, std::int64_t compression = 1) {
    RequeteRTSP setup("SETUP", urlDeTest);
    const DictionnairePlist flux{{"type", 96},
                                 {"audioFormat", compression == 1 ? 0x800 : 0x40000},
                                 {"ct", compression},
                                 {"spf", 352},
                                 {"sr", 44100},
                                 {"shk", cle},
                                 {"controlPort", portControle},
                                 {"latencyMin", 11025},
                                 {"latencyMax", 88200},
                                 {"audioMode", "default"},
                                 {"isMedia", true},
                                 {"streamConnectionID", 1},
                                 {"supportsDynamicStreamID", false}};
    setup.metCorpsPlist({{"streams", ValeurPlist::Tableau{flux}}});
    const auto reponse = co_await session.client->envoie(std::move(setup));
    const auto flux0 = reponse.plist().at("streams").si<ValeurPlist::Tableau>()->at(0);
    const auto& decrit = *flux0.si<DictionnairePlist>();
    session.portAudio = port(decrit, "dataPort").value_or(0);
    session.portControle = port(decrit, "controlPort").value_or(0);
}

// The receiver asks for the first two audio packets again after the third, from its control port (the
// speaker's host: served) or from another loopback host (not served).
struct DemandeDeRenvoi {
    std::vector<std::string> options;
    bool servie;
};
inline const DemandeDeRenvoi demandesDeRenvoi[] = {{{"--renvoi", "3"}, true},
                                                  {{"--renvoi", "3", "--renvoi-source", "127.0.0.2"}, false}};

// The journal lines that start with `genre` and a space, each as its key=value fields.
inline std::vector<std::map<std::string, std::string>> lignes(const std::vector<std::string>& journal,
                                                              const std::string& genre) {
    std::vector<std::map<std::string, std::string>> resultat;
    for (const auto& ligne : journal) {
        if (!ligne.starts_with(genre + " ")) continue;
        std::map<std::string, std::string> champs;
        std::istringstream mots(ligne.substr(genre.size() + 1));
        for (std::string mot; mots >> mot;) {
            const auto egal = mot.find('=');
            if (egal != std::string::npos) champs[mot.substr(0, egal)] = mot.substr(egal + 1);
        }
        resultat.push_back(std::move(champs));
    }
    return resultat;
}

} // namespace AuralinAirPlay::Essais
