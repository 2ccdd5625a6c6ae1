/*
 * Answers time requests: the receive task takes datagrams from the socket one at a time and hands
 * each to repond(), which sends the reply, then updates the report and writes a log record. While
 * it waits, the task owns the socket but holds the server only weakly, so a pending read does not
 * keep the server alive. The lock guards everything in `etat_`, and sending is done outside it.
 * Starting and stopping swap the task under that lock, and the generation tells an ending task
 * whether it is still the current one.
 */
#include "airplay/Horloge/HorlogeServeurTemps.hpp"

#include "airplay/Commun/Journal.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <optional>
#include <utility>

namespace AuralinAirPlay {

using Auralin::Instant;

namespace {

// The record of one answered request, after its "demande …" head.
std::string recit(const HorlogePaquetTemps& requete, const HorlogePaquetTemps& reponse, bool parti,
                  const std::optional<ErreurAirPlay>& erreur) {
    std::string texte = requete.entete() + ", référence " + requete.reference.hex() + ", réception " +
                        requete.reception.hex() + ", envoi " + requete.emission.hex() + " (" +
                        requete.emission.description() + ") → réponse " + reponse.entete() + ", réception " +
                        reponse.reception.hex() + ", émission " + reponse.emission.hex();
    // Tested before `parti`, which is still false after a throw: the other order would blame a
    // full queue for each send error.
    if (erreur)
        texte += " ; réponse en échec : " + erreur->detailOuDescription();
    else if (!parti)
        texte += " ; réponse non partie (file d'envoi pleine)";
    return texte;
}

} // namespace

std::shared_ptr<HorlogeServeurTemps> HorlogeServeurTemps::cree(asio::any_io_executor executeur,
                                                               std::shared_ptr<SocketUDP> socket,
                                                               std::shared_ptr<const HorlogeCommune> horloge) {
    // The constructor is private, out of reach of std::make_shared. Shared ownership is required,
    // since demarre() relies on weak_from_this().
    return std::shared_ptr<HorlogeServeurTemps>(
        new HorlogeServeurTemps(std::move(executeur), std::move(socket), std::move(horloge)));
}

// `etat_` is built from the member `executeur_`, the parameter having been moved from, so
// `executeur_` must stay declared before `etat_`.
HorlogeServeurTemps::HorlogeServeurTemps(asio::any_io_executor executeur, std::shared_ptr<SocketUDP> socket,
                                         std::shared_ptr<const HorlogeCommune> horloge)
    : executeur_(std::move(executeur)), socket_(std::move(socket)), horloge_(std::move(horloge)), etat_(executeur_) {}

HorlogeServeurTemps::Etat::Etat(const asio::any_io_executor& executeur)
    : suivi(executeur), journalIgnorees(intervalleJournal, executeur, [](std::int64_t omis) {
          Journal::info("temps", [&] { return "datagrammes ignorés : " + Auralin::LimiteurJournal::texteOmis(omis); });
      }) {}

// Does not wait for the task to end: ecoute() is static and works on its own copies, so it can
// outlive the server.
HorlogeServeurTemps::~HorlogeServeurTemps() { arrete(); }

void HorlogeServeurTemps::demarre() {
    {
        std::lock_guard garde(verrou_);
        if (etat_.tache.estActive()) return;
        // The new task receives the previous one's handle to wait for, and its own generation,
        // which it compares when it ends.
        etat_.tache.relance([&](std::uint64_t generation, Auralin::Tache<> precedente) {
            return Auralin::lance(executeur_, ecoute(weak_from_this(), socket_, std::move(precedente), generation));
        });
    }
    Journal::info("temps", [&] { return "serveur de temps à l'écoute sur le port UDP " + std::to_string(port()); });
}

void HorlogeServeurTemps::arrete() {
    Auralin::Tache<> tache;
    {
        std::lock_guard garde(verrou_);
        // Taken out under the lock but cancelled after its release, because the end of the task
        // takes the same lock. A second call finds no valid task and returns without a log line.
        tache = etat_.tache.arrete();
    }
    if (!tache.valide()) return;
    tache.annule();
    Journal::detail("temps", [&] { return "serveur de temps arrêté (port " + std::to_string(port()) + ")"; });
}

bool HorlogeServeurTemps::estActif() const {
    std::lock_guard garde(verrou_);
    return etat_.tache.estActive();
}

HorlogeBilanTemps HorlogeServeurTemps::bilan() const {
    // The report is copied under the lock, so the caller reads a consistent state while the server
    // goes on counting.
    std::lock_guard garde(verrou_);
    return etat_.bilan;
}

asio::awaitable<void> HorlogeServeurTemps::ecoute(std::weak_ptr<HorlogeServeurTemps> faible,
                                                  std::shared_ptr<SocketUDP> socket, Auralin::Tache<> precedente,
                                                  std::uint64_t generation) {
    // Never run inside demarre(), which holds the lock that the end of this task takes.
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
    // One reader of the socket at a time: the task stopped last must have let go of it.
    if (precedente.valide()) co_await precedente.resultat();
    // A coroutine parameter lives as long as the coroutine: without this, the finished task's
    // handle would be held for the whole loop.
    precedente = {};

    for (;;) {
        std::optional<DatagrammeUDP> datagramme;
        std::optional<ErreurAirPlay> echec;
        try {
            datagramme.emplace(co_await socket->recois(std::nullopt));
        } catch (const ErreurAirPlay& e) {
            echec = e;
        }
        if (echec) {
            // A server stopped before its socket was closed reads the closing as the end it asked for.
            bool arrete = true;
            if (const auto serveur = faible.lock()) {
                // This guard is released before `serveur`. If that was the last reference, the
                // destructor runs arrete(), which takes the same lock.
                std::lock_guard garde(serveur->verrou_);
                arrete = !serveur->etat_.tache.estCourante(generation);
                // A server stopped and started again meanwhile keeps its new task.
                serveur->etat_.tache.finit(generation);
            }
            // Only an unexpected failure of the current task is logged. A server already destroyed
            // leaves `arrete` true and so counts as stopped.
            if (!arrete && echec->cas() != ErreurAirPlay::Cas::annulee)
                Journal::erreur("temps", [&] {
                    return "lecture du port " + std::to_string(socket->portLocal()) +
                           " interrompue : " + echec->detailOuDescription();
                });
            co_return;
        }
        // The strong reference lasts for one datagram and is dropped before the next wait; kept
        // across it, it would prevent the server's destruction.
        const auto serveur = faible.lock();
        if (!serveur) co_return;
        serveur->repond(*datagramme);
    }
}

void HorlogeServeurTemps::ignore(const DatagrammeUDP& d) {
    std::optional<std::int64_t> omis;
    {
        std::lock_guard garde(verrou_);
        // Short datagrams are counted here only, not in `requetes`, and each one is counted even
        // when the limiter withholds its record.
        ++etat_.bilan.ignorees;
        omis = etat_.journalIgnorees.autorise(d.recuA);
    }
    if (omis)
        Journal::info("temps", [&] {
            return "datagramme de " + d.expediteur.description() + " ignoré : " + std::to_string(d.donnee.size()) +
                   " octets, " + std::to_string(HorlogePaquetTemps::taille) + " attendus" +
                   Auralin::LimiteurJournal::suffixe(*omis);
        });
}

void HorlogeServeurTemps::repond(const DatagrammeUDP& d) {
    // Tested first so that lecture() cannot throw: the receive task calls repond() outside its try
    // block, and one short datagram would end it.
    if (d.donnee.size() < HorlogePaquetTemps::taille) return ignore(d);
    const auto requete = HorlogePaquetTemps::lecture(d.donnee);

    // The request's emission time comes back as the reference, which lets the asker tie the reply
    // to its own send. The reception time is that of the datagram, not of this call, so time spent
    // waiting for the task is not hidden from the speaker. The sequence is 7 whatever the request
    // carried.
    HorlogePaquetTemps reponse{
        .octet0 = requete.octet0,
        .type = HorlogePaquetTemps::typeReponse,
        .sequence = 7,
        .reference = requete.emission,
        .reception = horloge_->ntp(d.recuA),
        .emission = {},
    };
    // Encoded with an empty emission time, so that only eight bytes remain to be patched once the
    // clock is read. The struct gets the same value, for the report and the log.
    Octets octets = reponse.encode();
    // The emission time is read as late as possible, right before the send.
    reponse.emission = horloge_->maintenant();
    ecrit(std::span(octets), HorlogePaquetTemps::positionEmission, reponse.emission.brut, OrdreOctets::grosBoutiste);
    bool parti = false;
    std::optional<ErreurAirPlay> erreur;
    try {
        parti = socket_->envoie(octets, d.expediteur);
    } catch (const ErreurAirPlay& e) {
        // Kept for the count and the record below; a failed send to one speaker does not stop the
        // service for the others.
        erreur = e;
    }

    std::string tete;
    std::optional<std::int64_t> omis;
    {
        std::lock_guard garde(verrou_);
        auto& bilan = etat_.bilan;
        // Counted whether or not the reply left. At most one of the two failure counts rises with
        // it.
        ++bilan.requetes;
        if (erreur)
            ++bilan.erreursEnvoi;
        else if (!parti)
            ++bilan.reponsesNonParties;
        // The key is the host without its port, so a speaker asking from several ports keeps one
        // row.
        const std::string hote = AdresseUDP::hoteCanonique(d.expediteur.hote());
        const auto demande = etat_.suivi.compte(bilan, hote, d.recuA);
        omis = demande.omis;
        // `s` points into the report and is valid only under the lock, which is why the head of
        // the record, with its request number, is composed here.
        if (auto* s = demande.source) {
            s->derniereRequete = requete;
            s->derniereReponse = reponse;
            if (omis) tete = "demande n°" + std::to_string(s->requetes) + " de ";
        } else if (omis) {
            tete = "demande (hôte non suivi, table pleine) de ";
        }
    }
    if (omis)
        Journal::info("temps", [&] {
            return tete + d.expediteur.description() + " : " + recit(requete, reponse, parti, erreur) +
                   Auralin::LimiteurJournal::suffixe(*omis);
        });
}

} // namespace AuralinAirPlay
