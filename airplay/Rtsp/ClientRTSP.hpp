#pragma once
// Carries the request/response exchanges of one connection to a speaker: numbers the requests (CSeq from
// 0), adds the headers every request carries, lets one exchange use the connection at a time in the order
// the callers asked, bounds each exchange by a deadline, reads the matching response, and turns a failure
// status into an ErreurAirPlay. Any failure while sending or waiting ends the connection: its owner opens a
// new one. An actor: every operation runs on the client's own strand.
//
// The caller keeps the client alive while one of its operations runs. Dropping the client does not close
// the connection: `ferme()` or the connection itself does.

#include "airplay/Transport/ConnexionTCP.hpp"
#include "airplay/Rtsp/EntetesRTSP.hpp"
#include "airplay/Rtsp/LecteurMessagesRTSP.hpp"
#include "airplay/Rtsp/ReponseRTSP.hpp"
#include "airplay/Rtsp/RequeteRTSP.hpp"
#include "airplay/Transport/TransformationFlux.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/Tour.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace AuralinAirPlay {

class ClientRTSP {
public:
    static constexpr std::string_view agentParDefaut = "AirPlay/550.10";
    static constexpr Auralin::Duree delaiParDefaut = std::chrono::seconds(5);

    // `connexion` is already open; the client's strand runs on `executeur`.
    ClientRTSP(asio::any_io_executor executeur, std::shared_ptr<ConnexionTCP> connexion,
               std::string agent = std::string(agentParDefaut));
    ClientRTSP(const ClientRTSP&) = delete;
    ClientRTSP& operator=(const ClientRTSP&) = delete;

    // A client over a new connection, on the caller's executor; fails as ConnexionTCP::ouvre does.
    static asio::awaitable<std::shared_ptr<ClientRTSP>> connecte(std::string hote, std::uint16_t port,
                                                                 Auralin::Duree delai = delaiParDefaut);

    const std::shared_ptr<ConnexionTCP>& connexion() const noexcept { return connexion_; }
    asio::awaitable<EntetesRTSP> entetesParDefaut();

    // Sets (or with none removes) a header that every later request carries unless it has its own. Does
    // not wait for the turn: a request still waiting for it is sent with the new value.
    asio::awaitable<void> regleEnteteParDefaut(std::string nom, std::optional<std::string> valeur);

    // One exchange, after the ones asked before it. The deadline counts from the end of the wait for the
    // turn. Fails with `annulee`, the connection's errors, `delaiDepasse`, messageIllisible for a malformed
    // or misnumbered response or one whose body exceeds the request's `corpsReponseMax`, or, for a status outside 200–299 unless `accepteEchec`, with
    // ErreurAirPlay::depuisStatut (the connection then stays open).
    asio::awaitable<ReponseRTSP> envoie(RequeteRTSP requete, Auralin::Duree delai = delaiParDefaut,
                                        bool accepteEchec = false);

    // Switches the connection to a transformed stream (the paired link's encryption), handing it the bytes
    // already received after the last response. A refusal ends the connection.
    asio::awaitable<void> installe(std::unique_ptr<TransformationFlux> transformation);

    // Ends the connection at once, even under an exchange in progress (which then fails). Never fails.
    asio::awaitable<void> ferme();

private:
    asio::awaitable<ReponseRTSP> echange(RequeteRTSP requete, Auralin::Duree delai, bool accepteEchec);
    asio::awaitable<ReponseRTSP> echangeAuTour(RequeteRTSP requete, Auralin::Duree delai, bool accepteEchec);
    asio::awaitable<void> installeAuTour(std::unique_ptr<TransformationFlux> transformation);
    // The turn, or `annulee` when the caller is cancelled first.
    asio::awaitable<Auralin::Tour::Garde> prendsLeTour();
    asio::awaitable<ReponseRTSP> attendsReponse(std::optional<std::int64_t> cseq, Auralin::Instant limite,
                                                std::int64_t corpsMax);
    EntetesRTSP entetesAEnvoyer(const RequeteRTSP& requete, std::optional<std::int64_t> cseq) const;

    asio::any_io_executor strand_;
    const std::shared_ptr<ConnexionTCP> connexion_;
    EntetesRTSP entetesParDefaut_;
    std::int64_t prochainCSeq_ = 0;
    LecteurMessagesRTSP lecteur_;
    Auralin::Tour tour_;
};

} // namespace AuralinAirPlay
