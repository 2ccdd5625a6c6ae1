// What accompanies an open session: the control reader answering the speaker's resend requests, the
// keep-alive watching the RTSP connection, and the loss they may report.

#include "airplay/Raop/RaopSession.hpp"

#include "airplay/Commun/Journal.hpp"
#include "airplay/Commun/Octets.hpp"
#include "fondation/LimiteurJournal.hpp"
#include "fondation/Sommeil.hpp"

#include <asio/this_coro.hpp>

#include <chrono>

namespace AuralinAirPlay {

using Auralin::Duree;
using Auralin::HorlogeContinue;

namespace {

// Two loops run beside the session, on the plain executor, and hop to its strand just to read or
// change its state. lisControle receives datagrams, has the packet store answer them and counts
// the outcome. maintiens wakes at a short step to see whether it must stop or the connection has
// closed, and sends a request when its period is over. Both take a strong reference for short
// stretches, so neither keeps a forgotten session alive. A closed connection ends in signalePerte,
// which lets the first loss count and ignores later ones.
constexpr auto periodeFeedback = std::chrono::seconds(25);
// Much shorter than the sending period, so that a stop or a closed connection is noticed in about
// a second instead of at the next request.
constexpr auto pasMaintien = std::chrono::seconds(1);

// Foreign datagrams from any host: at most one line a second, saying how many went unlogged.
constexpr auto intervalleEtrangers = std::chrono::seconds(1);

} // namespace

// The stream and the prefix are handed over by value: the reader can answer and log without
// touching the session.
void RaopSession::lanceLectureControle(std::shared_ptr<SocketUDP> socket) {
    tacheControle_ =
        Auralin::lance(executeur_, lisControle(weak_from_this(), std::move(socket), flux_, prefixe()));
}

asio::awaitable<void> RaopSession::lisControle(std::weak_ptr<RaopSession> session,
                                               std::shared_ptr<SocketUDP> socket,
                                               std::shared_ptr<RaopFluxAudio> flux, std::string prefixe) {
    std::int64_t etrangers = 0;
    const asio::any_io_executor executeur = co_await asio::this_coro::executor;
    Auralin::LimiteurJournal journalEtrangers(
        intervalleEtrangers, executeur, [prefixe](std::int64_t omis) {
            Journal::info(categorie, [&] {
                return prefixe + " : datagrammes de contrôle qui ne sont pas des demandes de retransmission : " +
                       Auralin::LimiteurJournal::texteOmis(omis);
            });
        });
    for (;;) {
        std::optional<DatagrammeUDP> datagramme;
        try {
            auto recu = co_await socket->recois(std::nullopt);
            datagramme.emplace(std::move(recu));
        } catch (const ErreurAirPlay&) {
            co_return; // closed or cancelled
        }
        // The store exists once SETUP gave the speaker's address; it answers that host only.
        const auto tampon = flux->tampon();
        // Resends leave from here without waiting for the strand; a slow session step does not
        // delay them. Before SETUP there is no store, and the datagram counts as foreign.
        auto issue = tampon ? tampon->traite(*datagramme, *socket) : std::nullopt;
        if (!issue) {
            ++etrangers;
            // The counter above grows even when the line is withheld, so the number logged is the
            // datagram's true rank.
            if (const auto omis = journalEtrangers.autorise(HorlogeContinue::now()))
                Journal::info(categorie, [&] {
                    return prefixe + " : datagramme de contrôle n°" + std::to_string(etrangers) +
                           " qui n'est pas une demande de retransmission : " +
                           hexAbrege(datagramme->donnee, 16) + Auralin::LimiteurJournal::suffixe(*omis);
                });
        }
        auto vivante = session.lock();
        // With the session gone there is nothing left to count for; the loop ends when the socket
        // closes or the task is cancelled.
        if (!vivante) continue;
        co_await vivante->surLaSession(
            [](RaopSession& s, std::optional<HorlogeBilanRetransmission> i) -> asio::awaitable<void> {
                if (i) {
                    ++s.controle_.demandes;
                    // One request can name several packets: three in renvoyes with absents at 1
                    // adds 1 to demandes, 3 here and 1 below.
                    s.controle_.paquetsRenvoyes += static_cast<std::int64_t>(i->renvoyes.size());
                    s.controle_.paquetsAbsents += static_cast<std::int64_t>(i->absents);
                } else {
                    ++s.controle_.inconnus;
                }
                co_return;
            }(*vivante, std::move(issue)));
    }
}

// With envoie false the task sends nothing and just watches the connection, as when the speaker
// refused the opening's POST /feedback.
void RaopSession::lanceMaintien(std::shared_ptr<ClientRTSP> client, bool parFeedback, bool envoie) {
    const Duree periode = parFeedback ? Duree(periodeFeedback) : reglages_.periodeMaintien;
    tacheMaintien_ = Auralin::lance(executeur_, maintiens(weak_from_this(), std::move(client), envoie,
                                                          parFeedback, periode, reglages_.delaiRequete));
}

asio::awaitable<void> RaopSession::maintiens(std::weak_ptr<RaopSession> session,
                                             std::shared_ptr<ClientRTSP> client, bool envoie,
                                             bool parFeedback, Duree periode, Duree delai) {
    // Counted from the launch, so the first request waits a full period.
    auto dernier = HorlogeContinue::now();
    const auto& connexion = client->connexion();
    for (;;) {
        if (!co_await Auralin::dors(pasMaintien)) co_return;
        {
            // The block drops this strong reference before the network exchange, which could
            // otherwise hold the session for the whole request delay.
            auto vivante = session.lock();
            if (!vivante) co_return;
            auto arrete = co_await vivante->surLaSession(
                [](RaopSession& s) -> asio::awaitable<bool> { co_return s.maintienArrete_; }(*vivante));
            if (arrete) co_return;
        }
        if (auto fin = co_await connexion->raisonFermeture()) {
            const bool parLePair = co_await connexion->fermeeParLePair();
            auto vivante = session.lock();
            if (!vivante) co_return;
            co_await vivante->surLaSession([](RaopSession& s, ErreurAirPlay raison,
                                              bool pair) -> asio::awaitable<void> {
                s.signalePerte(ErreurAirPlay::sessionPerdue(ErreurAirPlay::causePerte(raison, pair)), raison);
                co_return;
            }(*vivante, *fin, parLePair));
            co_return;
        }
        if (!envoie || HorlogeContinue::now() - dernier < periode) continue;
        // Noted before sending, so the period runs from request to request and a slow answer does
        // not stretch it. With 25 s and a step of 1 s, a request leaves at the first wake past 25
        // s.
        dernier = HorlogeContinue::now();
        RequeteRTSP requete = parFeedback ? RequeteRTSP("POST", "/feedback") : RequeteRTSP("OPTIONS", "*");
        ResultatMaintien resultat = 0;
        try {
            auto reponse = co_await client->envoie(std::move(requete), delai, true);
            resultat = reponse.statut;
        } catch (const ErreurAirPlay& e) {
            // Kept as a value: note decides on the strand whether this failure ends the
            // keep-alive.
            resultat = e;
        }
        const bool parLePair = co_await connexion->fermeeParLePair();
        auto vivante = session.lock();
        if (!vivante) co_return;
        auto continuer = co_await vivante->surLaSession(
            [](RaopSession& s, ResultatMaintien r, bool pair) -> asio::awaitable<bool> {
                co_return s.note(r, pair);
            }(*vivante, std::move(resultat), parLePair));
        if (!continuer) co_return;
    }
}

void RaopSession::signalePerte(ErreurAirPlay perte, const ErreurAirPlay& detail) {
    const bool enJeu = phase_ == Phase::ouverture || phase_ == Phase::ouverte;
    // A close under way, a loss already published and one already set aside all end here, so the
    // streams are stopped and the error logged once.
    if (!enJeu || maintienArrete_ || etatCourant_.cas() == RaopEtat::Cas::erreur || perteOuverture_) return;
    flux_->fermeAuGroupe();
    if (synchro_) synchro_->arrete();
    Journal::erreur(categorie, [&] {
        return prefixe() + " : session perdue (" + perte.code() + ", maintien : " + detail.description() +
               ")";
    });
    // During the opening the loss is set aside, not published: ouvreALAbri publishes the error
    // itself, after it has released everything.
    if (phase_ == Phase::ouverture)
        perteOuverture_ = std::move(perte);
    else
        change(RaopEtat::erreur(std::move(perte)));
}

} // namespace AuralinAirPlay
