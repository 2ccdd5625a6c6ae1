/*
 * Drives the periodic sync packets of one speaker. demarre() sends the first packet under the lock
 * and launches cadence() on the strand; that coroutine sleeps until each deadline, then calls
 * envoiePeriodique(), which checks its generation and sends. Both paths go through envoie(), which
 * updates the report and the "first" flag. The coroutine holds the sender weakly between ticks, so
 * a running timer does not keep it alive.
 */
#include "airplay/Horloge/HorlogeEmetteurSynchro.hpp"

#include "airplay/Commun/Journal.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <string>
#include <utility>

namespace AuralinAirPlay {

using Auralin::HorlogeContinue;
using Auralin::Instant;

std::shared_ptr<HorlogeEmetteurSynchro> HorlogeEmetteurSynchro::cree(asio::any_io_executor executeur,
                                                                     std::shared_ptr<SocketUDP> socket,
                                                                     AdresseUDP destination,
                                                                     std::shared_ptr<const HorlogeCommune> horloge) {
    // The private constructor rules out make_shared. Shared ownership is required, since demarre()
    // hands weak_from_this() to the coroutine.
    return std::shared_ptr<HorlogeEmetteurSynchro>(
        new HorlogeEmetteurSynchro(std::move(executeur), std::move(socket), std::move(destination), std::move(horloge)));
}

HorlogeEmetteurSynchro::HorlogeEmetteurSynchro(asio::any_io_executor executeur, std::shared_ptr<SocketUDP> socket,
                                               AdresseUDP destination, std::shared_ptr<const HorlogeCommune> horloge)
    : file_(Auralin::nouvelleSerie(executeur)), socket_(std::move(socket)), destination_(std::move(destination)),
      horloge_(std::move(horloge)) {}

HorlogeEmetteurSynchro::~HorlogeEmetteurSynchro() { arrete(); }

Instant HorlogeEmetteurSynchro::echeanceSuivante(Instant precedente, Instant maintenant) noexcept {
    Instant suivante = precedente + periode;
    // The result is strictly after `maintenant`. From 10 s, armed at 13.4 s: 11 s has passed, 2.4
    // s holds 2 whole periods, so 3 are added and the deadline is 14 s. Armed at exactly 11 s, it
    // is 12 s.
    if (suivante <= maintenant) suivante += ((maintenant - suivante) / periode + 1) * periode;
    return suivante;
}

HorlogeEmetteurSynchro::Issue HorlogeEmetteurSynchro::envoie() {
    const HorlogePaquetSynchro paquet = horloge_->synchro(etat_.premierEnAttente);
    auto& bilan = etat_.bilan;
    Issue issue;
    try {
        if (socket_->envoie(paquet.encode(), destination_)) {
            etat_.premierEnAttente = false;
            ++bilan.envoyes;
            bilan.dernier = paquet;
            issue.parti = paquet;
        } else {
            ++bilan.nonPartis;
        }
    } catch (const ErreurAirPlay& e) {
        // A failed send leaves the "first" flag as it was, as does a full buffer. Exceptions of
        // other types pass through to the caller.
        ++bilan.erreurs;
        bilan.derniereErreur = e;
        issue.erreur = e;
    }
    return issue;
}

std::optional<HorlogePaquetSynchro> HorlogeEmetteurSynchro::demarre() {
    Auralin::Tache<> ancienne;
    Issue issue;
    {
        std::lock_guard garde(verrou_);
        // The ticks need no hand-over from the run they replace: a stale tick sends nothing.
        ancienne = etat_.minuterie.relance([&](std::uint64_t generation, Auralin::Tache<>) {
            // A restart opens with a "first" packet even when the previous run had already sent
            // its own.
            etat_.premierEnAttente = true;
            // Read before the send, so the time spent sending does not shift the cadence.
            const Instant debut = HorlogeContinue::now();
            issue = envoie();
            if (issue.socketFermee()) return Auralin::Tache<>{};
            return Auralin::lance(file_, cadence(weak_from_this(), generation, debut));
        });
    }
    // Cancelled once the lock is released; the new generation already keeps the old run from
    // sending.
    if (ancienne.valide()) ancienne.annule();

    std::optional<std::string> note;
    if (issue.socketFermee())
        note = "socket de contrôle fermée : synchro non démarrée";
    else if (issue.erreur)
        note = "premier paquet en échec (" + issue.erreur->detailOuDescription() +
               ") ; le suivant, dans une seconde, sera un « premier »";
    else if (!issue.parti)
        note = "premier paquet non parti (file d'envoi pleine) ; le suivant, dans une seconde, sera un « premier »";
    if (issue.parti)
        Journal::info("synchro", [&] {
            return "vers " + destination_.description() + " : premier paquet " + hexAbrege(issue.parti->encode(), 32);
        });
    if (note) Journal::info("synchro", [&] { return "vers " + destination_.description() + " : " + *note; });
    // None does not mean stopped: after a full buffer or an error other than a closed socket, the
    // cadence is running and will try again.
    return issue.parti;
}

bool HorlogeEmetteurSynchro::envoiePeriodique(std::uint64_t generation) {
    Issue issue;
    {
        std::lock_guard garde(verrou_);
        // Checked under the same lock as the send: a stop or restart that takes the lock before a
        // tick already awake makes that tick stale.
        if (!etat_.minuterie.estCourante(generation)) return false;
        issue = envoie();
        // The timer ends with this tick; the generation stays, so a restart still starts afresh.
        if (issue.socketFermee()) etat_.minuterie.finit(generation);
    }

    std::optional<std::string> note;
    if (issue.socketFermee())
        note = "socket de contrôle fermée, arrêt";
    else if (issue.erreur)
        note = "envoi en échec : " + issue.erreur->detailOuDescription();
    else if (!issue.parti)
        note = "paquet non parti (file d'envoi pleine)";
    if (issue.parti)
        Journal::detail("synchro", [&] {
            return "vers " + destination_.description() + " : " + hexAbrege(issue.parti->encode(), 32);
        });
    if (note) Journal::info("synchro", [&] { return "vers " + destination_.description() + " : " + *note; });
    // A full buffer or a passing error keeps the timer going; the next attempt comes with the next
    // deadline.
    return !issue.socketFermee();
}

// Static, with parameters taken by value: the coroutine frame owns its copies and can outlive the
// sender.
asio::awaitable<void> HorlogeEmetteurSynchro::cadence(std::weak_ptr<HorlogeEmetteurSynchro> faible,
                                                      std::uint64_t generation, Instant debut) {
    Auralin::Minuterie minuterie(co_await asio::this_coro::executor);
    Instant echeance = debut;
    for (;;) {
        // Absolute deadlines: a late tick does not delay the next ones.
        echeance = echeanceSuivante(echeance, HorlogeContinue::now());
        minuterie.expires_at(echeance);
        // as_tuple hands cancellation back as an error code, so it ends the loop without an
        // exception.
        const auto [annulee] = co_await minuterie.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
        if (annulee) co_return;
        // This strong reference lasts for one tick and is dropped before the next wait. If it is
        // the last one, the destructor runs here, after envoiePeriodique() has released the mutex.
        const auto emetteur = faible.lock();
        if (!emetteur || !emetteur->envoiePeriodique(generation)) co_return;
    }
}

void HorlogeEmetteurSynchro::arrete() {
    Auralin::Tache<> minuterie;
    {
        std::lock_guard garde(verrou_);
        minuterie = etat_.minuterie.arrete();
        etat_.premierEnAttente = true;
    }
    // With no task handed back, there is nothing to cancel or log.
    if (!minuterie.valide()) return;
    minuterie.annule();
    Journal::detail("synchro", [&] { return "vers " + destination_.description() + " : arrêt"; });
}

bool HorlogeEmetteurSynchro::estActif() const {
    std::lock_guard garde(verrou_);
    return etat_.minuterie.estActive();
}

HorlogeBilanSynchro HorlogeEmetteurSynchro::bilan() const {
    std::lock_guard garde(verrou_);
    return etat_.bilan;
}

} // namespace AuralinAirPlay
