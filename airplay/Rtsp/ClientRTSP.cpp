/*
 * Runs the exchanges of one connection one after another. envoie and installe enter the strand,
 * then take the turn; a request gets its number and headers, is sent, and received bytes feed the
 * reader until it yields a response. The strand alone would not keep exchanges apart, since other
 * operations can run on it while one is suspended at a co_await: the turn does that. The reader's
 * buffer outlives an exchange, so bytes left after a response wait there for the next exchange or
 * for installe.
 */
#include "airplay/Rtsp/ClientRTSP.hpp"

#include "airplay/Commun/Journal.hpp"
#include "airplay/Rtsp/ResumeRTSP.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/Acteur.hpp"
#include "fondation/Echeance.hpp"
#include "fondation/NettoieSiEchec.hpp"
#include "fondation/Nombres.hpp"
#include "fondation/Tache.hpp"

#include <asio/this_coro.hpp>

#include <exception>

namespace AuralinAirPlay {

using Auralin::Duree;
using Auralin::HorlogeContinue;
using Auralin::Instant;

ClientRTSP::ClientRTSP(asio::any_io_executor executeur, std::shared_ptr<ConnexionTCP> connexion,
                       std::string agent)
    : strand_(Auralin::nouvelleSerie(executeur)),
      connexion_(std::move(connexion)), entetesParDefaut_{{"User-Agent", std::move(agent)}} {}

asio::awaitable<std::shared_ptr<ClientRTSP>> ClientRTSP::connecte(std::string hote, std::uint16_t port,
                                                                  Duree delai) {
    auto connexion = co_await ConnexionTCP::ouvre(std::move(hote), port, delai);
    auto executeur = co_await asio::this_coro::executor;
    co_return std::make_shared<ClientRTSP>(std::move(executeur), std::move(connexion));
}

asio::awaitable<EntetesRTSP> ClientRTSP::entetesParDefaut() {
    // The client is a parameter of the lambda, not a capture: parameters live in the coroutine's
    // frame, while captures would die with the lambda object at the end of this statement.
    return Auralin::entre(strand_, [](ClientRTSP& client) -> asio::awaitable<EntetesRTSP> {
        co_return client.entetesParDefaut_;
    }(*this));
}

asio::awaitable<void> ClientRTSP::regleEnteteParDefaut(std::string nom, std::optional<std::string> valeur) {
    return Auralin::entre(
        strand_,
        [](ClientRTSP& client, std::string n, std::optional<std::string> v) -> asio::awaitable<void> {
            client.entetesParDefaut_.regle(n, std::move(v));
            co_return;
        }(*this, std::move(nom), std::move(valeur)));
}

asio::awaitable<ReponseRTSP> ClientRTSP::envoie(RequeteRTSP requete, Duree delai, bool accepteEchec) {
    return Auralin::entre(strand_, echange(std::move(requete), delai, accepteEchec));
}

asio::awaitable<void> ClientRTSP::installe(std::unique_ptr<TransformationFlux> transformation) {
    return Auralin::entre(
        strand_, [](ClientRTSP& client, std::unique_ptr<TransformationFlux> t) -> asio::awaitable<void> {
            // Held until the switch is over, so no exchange touches the reader between its
            // emptying and the change of stream.
            const auto tour = co_await client.prendsLeTour();
            co_await client.installeAuTour(std::move(t));
        }(*this, std::move(transformation)));
}

asio::awaitable<void> ClientRTSP::ferme() {
    // Takes neither the strand nor the turn: waiting for the turn would queue the closing behind
    // the very exchange it must break off.
    co_await connexion_->ferme(std::nullopt);
}

asio::awaitable<ReponseRTSP> ClientRTSP::echange(RequeteRTSP requete, Duree delai, bool accepteEchec) {
    const auto tour = co_await prendsLeTour();
    co_return co_await echangeAuTour(std::move(requete), delai, accepteEchec);
}

asio::awaitable<ReponseRTSP> ClientRTSP::echangeAuTour(RequeteRTSP requete, Duree delai, bool accepteEchec) {
    // Tested before a number is drawn and outside the try: a caller cancelled while it queued uses
    // up no CSeq and leaves the connection open.
    if (co_await Auralin::estAnnulee()) throw ErreurAirPlay::annulee();

    std::optional<std::int64_t> cseq;
    // Drawn with the turn held, so the numbers follow the order of sending. An unnumbered request
    // leaves `cseq` empty, which also turns off the check of the response's number.
    if (requete.numerotee) cseq = prochainCSeq_++;
    requete.entetes = entetesAEnvoyer(requete, cseq);
    Journal::detail("rtsp", [&] {
        return "→ " + requete.methode + " " + requete.url + " " + requete.protocole + " " +
               ResumeRTSP::entetes(requete.entetes) + ResumeRTSP::corps(requete.corps, requete.entetes);
    });

    // The deadline covers the send and the wait for the response, not the wait for the turn.
    const Instant limite = Auralin::echeanceDans(delai);
    // The outcome is carried out of the try because C++ forbids co_await in a catch handler, and
    // closing the connection needs one.
    std::optional<ReponseRTSP> reponse;
    std::optional<ErreurAirPlay> echec;
    try {
        // The send may use the whole delay, and the response gets what is left: out of 5 s, a send
        // of 2 s leaves 3 s.
        co_await connexion_->envoie(requete.encode(), delai);
        // Named first: GCC 12 may destroy twice a temporary of a full expression that holds a co_await.
        auto lue = co_await attendsReponse(cseq, limite, requete.corpsReponseMax);
        reponse = std::move(lue);
    } catch (const ErreurAirPlay& e) {
        echec = e;
    }
    if (echec) {
        // The response may still be on its way after a failure and would be read as the answer to
        // a later request, so the connection ends before the error goes up.
        co_await connexion_->ferme(echec);
        Journal::detail("rtsp", [&] {
            const auto detail = echec->detailTechnique();
            return "✗ " + requete.methode + " " + requete.url + " : " + echec->description() +
                   (detail ? " (" + *detail + ")" : std::string());
        });
        throw *echec;
    }

    Journal::detail("rtsp", [&] { return "← " + ResumeRTSP::reponse(*reponse); });
    // Tested outside the try: the response was read whole, so a failure status leaves the stream
    // in step and the connection usable.
    if (!reponse->estReussie() && !accepteEchec)
        throw ErreurAirPlay::depuisStatut(reponse->statut, requete.methode);
    co_return std::move(*reponse);
}

// The client's number first, then the defaults the request does not override, then the request's own
// headers (a numbered request's own CSeq gives way to the client's).
EntetesRTSP ClientRTSP::entetesAEnvoyer(const RequeteRTSP& requete, std::optional<std::int64_t> cseq) const {
    // The order of these calls is the order on the wire. As regle keeps one pair per name, a
    // header that the request repeats goes out once, with its last value at the first one's place.
    EntetesRTSP entetes;
    if (cseq) entetes.regle("CSeq", Auralin::texteEntier(*cseq));
    for (const auto& [nom, valeur] : entetesParDefaut_)
        if (!requete.entetes.contient(nom)) entetes.regle(nom, valeur);
    for (const auto& [nom, valeur] : requete.entetes)
        if (!(requete.numerotee && memeNomEntete(nom, "CSeq"))) entetes.regle(nom, valeur);
    return entetes;
}

asio::awaitable<void> ClientRTSP::installeAuTour(std::unique_ptr<TransformationFlux> transformation) {
    // What the speaker sent after its last response is already in the new form of the stream.
    auto nonLus = lecteur_.retireTout();
    // Counted now, because the bytes are moved away on the next line and the log still needs their
    // number.
    const auto n = nonLus.size();
    auto installation = connexion_->installe(std::move(transformation), std::move(nonLus));
    // The clean-up for a failed installation: the bytes taken from the reader are not put back, so
    // the old form of the stream could not simply resume.
    auto fermeture = [this] { return connexion_->ferme(std::nullopt); };
    co_await Auralin::nettoieSiEchec(std::move(installation), std::move(fermeture));
    if (n > 0)
        Journal::detail("rtsp", [&] {
            return Auralin::texteEntier(static_cast<std::int64_t>(n)) +
                   " octets reçus avant le chiffrement, confiés au déchiffrement";
        });
}

// First come, first served: a busy client queues the caller until the exchange before it ends.
asio::awaitable<Auralin::Tour::Garde> ClientRTSP::prendsLeTour() {
    auto tour = co_await tour_.prends();
    // Throwing on an empty turn means that whoever gets past this call really holds it.
    if (!tour) throw ErreurAirPlay::annulee();
    co_return std::move(*tour);
}

// A response without CSeq is taken as the answer; one numbered for another request ends the exchange.
asio::awaitable<ReponseRTSP> ClientRTSP::attendsReponse(std::optional<std::int64_t> cseq, Instant limite,
                                                        std::int64_t corpsMax) {
    // The buffer is tried before the connection, since an earlier read may have brought the whole
    // response; one that is complete is returned even if the deadline has just passed.
    for (;;) {
        if (auto reponse = lecteur_.reponseSuivante(corpsMax)) {
            const auto recu = reponse->cseq();
            // Compared only when both sides have a number. Reading 4 while 5 is expected throws,
            // and echangeAuTour then closes the connection instead of looking for 5 further on.
            if (cseq && recu && *recu != *cseq)
                throw ErreurAirPlay::messageIllisible("réponse au CSeq " + Auralin::texteEntier(*recu) +
                                                      ", " + Auralin::texteEntier(*cseq) + " attendu");
            co_return std::move(*reponse);
        }
        // Recomputed on each round, so a response arriving in small pieces cannot stretch the
        // deadline.
        const Duree reste = limite - HorlogeContinue::now();
        if (reste <= Duree::zero()) throw ErreurAirPlay::delaiDepasse();
        const auto recus = co_await connexion_->recois(reste);
        lecteur_.ajoute(recus);
    }
}

} // namespace AuralinAirPlay
