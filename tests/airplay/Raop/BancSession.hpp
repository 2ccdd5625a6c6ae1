#pragma once
// A session towards the scripted speaker on virtual time: the speaker answers SETUP with its ports and a
// session id, and the session's steps and requests are at hand for the assertions.

#include "airplay/Raop/RaopSession.hpp"
#include "tests/airplay/Raop/EnceinteFactice.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AuralinAirPlay::Tests {

struct BancSession {
    using Consigne = EnceinteFactice::Consigne;

    AuralinTests::TempsVirtuel temps;
    EnceinteFactice enceinte{temps.executeur()};
    std::shared_ptr<const HorlogeCommune> horloge = std::make_shared<HorlogeCommune>();
    std::shared_ptr<HorlogeServeurTemps> serveur =
        HorlogeServeurTemps::cree(temps.executeur(), std::make_shared<SocketUDP>(temps.executeur()), horloge);
    std::shared_ptr<RaopSession> session;

    // `volumeAnnonce`: what discovery announced of the speaker's volume.
    explicit BancSession(RaopReglages reglages = RaopReglages(), std::optional<double> volumeAnnonce = std::nullopt) {
        enceinte.regle("SETUP", Consigne::reponse()
                                    .avecEntete("Transport", "RTP/AVP/UDP;unicast;mode=record;server_port=6000;"
                                                             "control_port=6001;timing_port=6002")
                                    .avecEntete("Session", "1A2B"));
        session = RaopSession::cree(temps.executeur(), RaopCible{"salon", "127.0.0.1", enceinte.port(), volumeAnnonce},
                                    horloge, serveur, reglages);
    }

    // Closed whatever the test left it in: its control reader waits on a socket that only the close (or a
    // context that runs on) ends, and ASan would report what that wait holds.
    ~BancSession() {
        temps.execute([](std::shared_ptr<RaopSession> s) -> asio::awaitable<void> { co_await s->ferme(false); }(session));
    }
    BancSession(const BancSession&) = delete;
    BancSession& operator=(const BancSession&) = delete;

    std::string url() const { return "rtsp://127.0.0.1/" + std::to_string(session->identifiant()); }

    // The requests from the `depuis`-th on, as "METHOD URL" followed by the body's first line when it has one.
    std::vector<std::string> requetes(std::size_t depuis = 0) const {
        std::vector<std::string> lignes;
        const auto toutes = enceinte.requetes();
        for (std::size_t i = depuis; i < toutes.size(); ++i) {
            std::string ligne = toutes[i].methode;
            const std::string corps(toutes[i].corps.begin(), toutes[i].corps.end());
            if (!corps.empty()) ligne += " " + corps.substr(0, corps.find('\r'));
            lignes.push_back(ligne);
        }
        return lignes;
    }

    // The states published up to the first error, that one included.
    static asio::awaitable<std::vector<RaopEtat>> etatsJusquaErreur(Auralin::Flux<RaopEtat>::Abonnement& etats) {
        std::vector<RaopEtat> vus;
        while (vus.empty() || vus.back().cas() != RaopEtat::Cas::erreur) {
            auto etat = co_await etats.prochain();
            if (!etat) break;
            vus.push_back(*etat);
        }
        co_return vus;
    }

    // The names of the session's steps from the `depuis`-th on.
    asio::awaitable<std::vector<std::string>> etapes(std::size_t depuis = 0) {
        auto bilan = co_await session->bilan();
        std::vector<std::string> noms;
        for (std::size_t i = depuis; i < bilan.etapes.size(); ++i)
            noms.push_back(bilan.etapes[i].nom);
        co_return noms;
    }
};

} // namespace AuralinAirPlay::Tests
