// What keeps a playing AirPlay 2 session alive and watched: the control reader, which answers the speaker's
// resend requests, the keep-alive, whose first failed exchange means the speaker is lost, and the report of
// that loss. Both tasks hold the session weakly: they never keep a session alive.

#include "airplay/Commun/Journal.hpp"
#include "airplay/Rtsp/ProtocoleRTSP.hpp"
#include "airplay/Session/SessionEnceinte.hpp"
#include "airplay/Transport/LectureUDP.hpp"
#include "fondation/LimiteurJournal.hpp"
#include "fondation/Sommeil.hpp"

#include <asio/this_coro.hpp>
#include "fondation/Tache.hpp"

#include <chrono>

namespace AuralinAirPlay {

namespace {

// Foreign datagrams from any host: at most one line a second, saying how many went unlogged.
constexpr auto intervalleInconnus = std::chrono::seconds(1);

} // namespace

void SessionEnceinte::lanceLectureControle() {
    // The socket must exist already, which is why etablisFlux creates it just before this call.
    // The reader gets its own shared pointer and a copy of the label, so both remain valid after
    // the session is gone.
    tacheControle_ = Auralin::lance(strand_, lisControle(weak_from_this(), socketControle_, etiquette()));
}

void SessionEnceinte::lanceMaintien() {
    // The client and the settings are handed over as they stand now: the task goes on using these
    // even if the session's own members change later.
    tacheMaintien_ = Auralin::lance(strand_, maintiens(weak_from_this(), client_, reglages_));
}

asio::awaitable<void> SessionEnceinte::lisControle(std::weak_ptr<SessionEnceinte> faible,
                                                   std::shared_ptr<SocketUDP> socket, std::string etiquette) {
    std::int64_t inconnus = 0;
    const asio::any_io_executor executeur = co_await asio::this_coro::executor;
    Auralin::LimiteurJournal journalInconnus(
        intervalleInconnus, executeur, [etiquette](std::int64_t omis) {
            Journal::info("controle", [&] {
                return etiquette + " : datagrammes qui ne sont pas des demandes de retransmission : " +
                       Auralin::LimiteurJournal::texteOmis(omis);
            });
        });
    const std::function<bool(const DatagrammeUDP&)> traite = [&](const DatagrammeUDP& datagramme) {
        const auto session = faible.lock();
        if (!session) return true;
        // The store answers only the speaker's own host.
        if (const auto bilan = session->flux_->traite(datagramme, *socket)) {
            session->controle_.demandes += 1;
            session->controle_.paquetsRenvoyes += static_cast<std::int64_t>(bilan->renvoyes.size());
            session->controle_.paquetsAbsents += bilan->absents;
            return true;
        }
        // Counts every foreign datagram, logged or not, so the number in a line is the datagram's
        // true rank: if numbers 2 to 50 were held back, the next line says n°51.
        ++inconnus;
        if (const auto omis = journalInconnus.autorise(Auralin::HorlogeContinue::now()))
            Journal::info("controle", [&] {
                return etiquette + " : datagramme n°" + std::to_string(inconnus) + " de " +
                       datagramme.expediteur.description() + " qui n'est pas une demande de retransmission : " +
                       hexAbrege(datagramme.donnee, 16) + Auralin::LimiteurJournal::suffixe(*omis);
            });
        session->controle_.inconnus += 1;
        return true;
    };
    co_await lisDatagrammes(*socket, traite);
}

// Sends POST /feedback, waits for its outcome, then sleeps for periodeMaintien. The first request
// leaves without a delay, and two requests of this loop never overlap, since the period runs from
// the end of an exchange and not from its start.
asio::awaitable<void> SessionEnceinte::maintiens(std::weak_ptr<SessionEnceinte> faible,
                                                 std::shared_ptr<ClientRTSP> client, SessionReglages reglages) {
    for (;;) {
        // This lock ends with the if statement, so the exchange below does not run under it.
        if (auto session = faible.lock(); !session || session->maintienArrete_) co_return;
        std::optional<ErreurAirPlay> echec;
        std::optional<int> statut;
        try {
            RequeteRTSP feedback("POST", "/feedback");
            statut = (co_await client->envoie(std::move(feedback), reglages.delaiRequete, true)).statut;
        } catch (const ErreurAirPlay& e) {
            // Kept for later because a catch handler cannot contain co_await, and the connection
            // still has to be questioned. Past this block, either echec or statut is set.
            echec = e;
        }
        const bool fermeeParEnceinte = co_await client->connexion()->fermeeParLePair();
        // The session may have been destroyed or its keep-alive stopped during the waits above; a
        // late outcome is then neither counted nor reported as a loss.
        const auto session = faible.lock();
        if (!session || session->maintienArrete_) co_return;
        session->maintiensEnvoyes_ += 1;
        if (echec) {
            session->maintiensEnEchec_ += 1;
            session->signalePerte(ErreurAirPlay::sessionPerdue(ErreurAirPlay::causePerte(*echec, fermeeParEnceinte)),
                                  *echec);
            co_return;
        }
        // An answer outside 200 to 299 counts as a failed keep-alive but not as a loss: the
        // speaker did reply, so the loop goes on. A 404, for example, is logged and followed by
        // the next period.
        if (*statut < 200 || *statut > 299) {
            session->maintiensEnEchec_ += 1;
            Journal::info("session",
                          [&] { return session->etiquette() + " : POST /feedback → " + std::to_string(*statut); });
        }
        if (!co_await Auralin::dors(reglages.periodeMaintien)) co_return;
    }
}

void SessionEnceinte::signalePerte(const ErreurAirPlay& erreur, const ErreurAirPlay& detail) {
    const bool enJeu = phase_ == Phase::ouverture || phase_ == Phase::ouverte;
    // Only the first loss has an effect, and only during the opening or play. A loss already
    // recorded, either as the error state or in perteOuverture_, makes a later call return without
    // touching anything.
    if (!enJeu || etatCourant_.cas() == SessionEtat::Cas::erreur || perteOuverture_) return;
    // Engine blocks and sync are stopped before the new state is announced, so whoever reacts to
    // the error finds the stream already closed.
    flux_->suspend();
    if (synchro_) synchro_->arrete();
    Journal::erreur("session", [&] {
        return etiquette() + " : session perdue (" + std::string(erreur.code()) + ", maintien : " + detail.description() +
               ")";
    });
    // In play, the loss becomes the session's state here. During the opening it is only stored:
    // the opening picks it up at its next check, releases what it had set up and announces the
    // error itself.
    if (phase_ == Phase::ouverte) {
        causePerteEnLecture_ = erreur.cause();
        change(SessionEtat::erreur(erreur));
    } else {
        perteOuverture_ = erreur;
    }
}

} // namespace AuralinAirPlay
