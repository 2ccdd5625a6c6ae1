#pragma once
// The event channel of one AirPlay 2 session: a TCP connection the sender opens to the port the speaker named
// in its session setup reply, encrypted with the pairing's event keys, on which the roles are reversed: the
// speaker sends requests and the sender answers each one 200, in arrival order, one at a time.
//
// The channel decides nothing for the session: requests are counted by nature and logged, and whether the
// speaker ended the channel is recorded in the counters that the session's report carries. It is shared
// (std::shared_ptr); its reader task holds it weakly and ends once it is gone.

#include "airplay/Appairage/AppairageSecret.hpp"
#include "airplay/Rtsp/RequeteRTSP.hpp"
#include "airplay/Session/SessionCompteursEvenements.hpp"
#include "airplay/Transport/ConnexionTCP.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/LimiteurJournal.hpp"
#include "fondation/Tache.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace AuralinAirPlay {

class SessionCanalEvenements final : public std::enable_shared_from_this<SessionCanalEvenements> {
public:
    // A speaker may open its event listener a little after its setup reply.
    static constexpr int tentativesConnexion = 5;
    static constexpr Auralin::Duree pauseEntreTentatives = std::chrono::milliseconds(300);
    static constexpr Auralin::Duree delaiReponse = std::chrono::seconds(5);

    // Connects to the event port: a refusal is tried again after a pause, up to five attempts in all; the
    // pauses ignore cancellation. Fails with the fifth refusal or with the first other error of
    // ConnexionTCP::ouvre, as it is.
    static asio::awaitable<std::shared_ptr<ConnexionTCP>> connecte(std::string hote, std::uint16_t port,
                                                                   Auralin::Duree delai);

    // Installs the event cipher of `secret` (the sender writes with the "Read" key) on `connexion`, opened
    // just now, and gives the channel, not started. `nom` labels its log lines: the speaker's name and host.
    static asio::awaitable<std::shared_ptr<SessionCanalEvenements>>
    chiffre(std::shared_ptr<ConnexionTCP> connexion, const AppairageSecret& secret, std::string nom);

    SessionCanalEvenements(std::shared_ptr<ConnexionTCP> connexion, std::string nom);
    ~SessionCanalEvenements();
    SessionCanalEvenements(const SessionCanalEvenements&) = delete;
    SessionCanalEvenements& operator=(const SessionCanalEvenements&) = delete;

    const std::string& nom() const noexcept { return nom_; }

    // Starts the reader task on a strand of `executeur`, once; later calls do nothing.
    void demarre(const asio::any_io_executor& executeur);
    // Stops the reading and closes the connection; does not wait for the reader task to end.
    asio::awaitable<void> ferme();

    SessionCompteursEvenements compteurs() const;

    // What a request is counted under: the "type" text of its property-list body when it is a short word
    // of letters and digits, else its method, a space and its URL.
    static std::string nature(const RequeteRTSP& requete);
    // The exact answer to a request: its protocol, 200 OK, Server, Audio-Latency, the request's CSeq when
    // it has one, and Content-Length 0.
    static Octets reponse(const RequeteRTSP& requete);

private:
    static asio::awaitable<void> lis(std::weak_ptr<SessionCanalEvenements> faible,
                                     std::shared_ptr<ConnexionTCP> connexion);
    asio::awaitable<void> repond(const RequeteRTSP& requete);
    void finDeLecture(const ErreurAirPlay& erreur);

    // Every request is answered, but a speaker that floods the channel gets at most one line a second.
    static constexpr Auralin::Duree intervalleJournal = std::chrono::seconds(1);

    struct Etat {
        Auralin::Tache<void> tache;
        SessionCompteursEvenements compteurs;
        bool fermeParNous = false;
        // Made when the reading starts; its closing line is written at the end of a burst or when the
        // channel closes.
        std::optional<Auralin::LimiteurJournal> journal;
    };

    const std::shared_ptr<ConnexionTCP> connexion_;
    const std::string nom_;
    mutable std::mutex verrou_;
    Etat etat_;
};

} // namespace AuralinAirPlay
