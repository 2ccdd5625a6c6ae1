/*
 * Answers time requests arriving on a UDP socket and keeps count of the outcomes. `demarre` fills
 * the task slot, the task runs `ecoute`, which passes each datagram to `repond`, and `arrete`
 * empties the slot and cancels. The lock guards `etat_`, that is the slot, the report and the
 * tracking of sources; sending and logging are done outside it. The task shares ownership of the
 * socket but holds the responder weakly, so a running task does not keep the responder alive.
 */
#include "airplay/Raop/RaopRepondeurTempsTemoin.hpp"

#include "airplay/Commun/Journal.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Transport/LectureUDP.hpp"
#include "fondation/Nombres.hpp"

#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <optional>
#include <utility>

namespace AuralinAirPlay {

// The constructor is private and so out of reach of make_shared. Shared ownership is required
// because `demarre` calls weak_from_this.
std::shared_ptr<RaopRepondeurTempsTemoin> RaopRepondeurTempsTemoin::cree(asio::any_io_executor executeur,
                                                                         std::shared_ptr<SocketUDP> socket,
                                                                         std::shared_ptr<const HorlogeCommune> horloge) {
    return std::shared_ptr<RaopRepondeurTempsTemoin>(
        new RaopRepondeurTempsTemoin(std::move(executeur), std::move(socket), std::move(horloge)));
}

RaopRepondeurTempsTemoin::RaopRepondeurTempsTemoin(asio::any_io_executor executeur, std::shared_ptr<SocketUDP> socket,
                                                   std::shared_ptr<const HorlogeCommune> horloge)
    : executeur_(std::move(executeur)), socket_(std::move(socket)), horloge_(std::move(horloge)), etat_(executeur_) {}

// Without the cancellation, a task waiting for a datagram would notice that the responder is gone
// only when the next one arrived.
RaopRepondeurTempsTemoin::~RaopRepondeurTempsTemoin() { arrete(); }

void RaopRepondeurTempsTemoin::demarre() {
    {
        std::lock_guard garde(verrou_);
        // `relance` hands over the task that held the slot before, and `ecoute` waits for it
        // before reading the socket.
        if (!etat_.tache.estActive())
            etat_.tache.relance([&](std::uint64_t, Auralin::Tache<> precedente) {
                return Auralin::lance(executeur_, ecoute(weak_from_this(), socket_, std::move(precedente)));
            });
    }
    Journal::info("temps", [&] {
        return "réponses de temps à la façon du témoin (réception = émission) sur le port UDP " +
               Auralin::texteEntier(port());
    });
}

void RaopRepondeurTempsTemoin::arrete() {
    // The task is taken out under the lock but cancelled after its release, so nothing that the
    // cancellation runs can meet a lock this thread still holds.
    Auralin::Tache<> tache;
    {
        std::lock_guard garde(verrou_);
        tache = etat_.tache.arrete();
    }
    if (tache.valide()) tache.annule();
}

HorlogeBilanTemps RaopRepondeurTempsTemoin::bilan() const {
    std::lock_guard garde(verrou_);
    return etat_.bilan;
}

// Static, with parameters taken by value: the coroutine frame owns all it needs and never relies
// on a `this` that may be destroyed during a wait.
asio::awaitable<void> RaopRepondeurTempsTemoin::ecoute(std::weak_ptr<RaopRepondeurTempsTemoin> faible,
                                                       std::shared_ptr<SocketUDP> socket,
                                                       Auralin::Tache<> precedente) {
    // Never run inside demarre(), which holds the lock.
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
    // One reader of the socket at a time: the task stopped last must have let go of it.
    if (precedente.valide()) co_await precedente.resultat();
    // Lets go of the finished task, which this frame would otherwise hold for as long as it
    // listens.
    precedente = {};

    // The strong pointer lives only for one datagram, and false ends the reading once the
    // responder is gone. Capturing `faible` by reference is sound because the frame outlives the
    // reading.
    const std::function<bool(const DatagrammeUDP&)> repond = [&faible](const DatagrammeUDP& datagramme) {
        const auto repondeur = faible.lock();
        if (!repondeur) return false;
        repondeur->repond(datagramme);
        return true;
    };
    // Socket closed or task cancelled: the task ends without a record.
    co_await lisDatagrammes(*socket, repond);
}

void RaopRepondeurTempsTemoin::repond(const DatagrammeUDP& d) {
    // A datagram too short for a time packet gets no reply and no log record, and is counted in
    // `ignorees` but not in `requetes`.
    if (d.donnee.size() < HorlogePaquetTemps::taille) {
        std::lock_guard garde(verrou_);
        ++etat_.bilan.ignorees;
        return;
    }
    const auto requete = HorlogePaquetTemps::lecture(d.donnee);
    // Read once for both times of the reply: two readings could differ. The request's own emission
    // time is echoed as the reference, which lets the sender match the reply to its request.
    const HorlogeNTP maintenant = horloge_->maintenant();
    const HorlogePaquetTemps reponse{
        .octet0 = requete.octet0,
        .type = HorlogePaquetTemps::typeReponse,
        .sequence = 7,
        .reference = requete.emission,
        .reception = maintenant,
        .emission = maintenant,
    };
    // Two flags keep three outcomes apart: sent, not sent without an error, and failed with an
    // error. They are counted later, so the lock is not held during the send.
    bool parti = false;
    bool echec = false;
    try {
        parti = socket_->envoie(reponse.encode(), d.expediteur);
    } catch (const ErreurAirPlay&) {
        echec = true;
    }

    std::string tete;
    std::optional<std::int64_t> omis;
    {
        std::lock_guard garde(verrou_);
        auto& bilan = etat_.bilan;
        ++bilan.requetes;
        if (echec)
            ++bilan.erreursEnvoi;
        else if (!parti)
            ++bilan.reponsesNonParties;
        // Counting goes by host and not by port. `omis` holds a value only when this request is to
        // be logged, and `source` is null for a host that is not tracked.
        const auto demande = etat_.suivi.compte(bilan, AdresseUDP::hoteCanonique(d.expediteur.hote()), d.recuA);
        omis = demande.omis;
        // The source's fields are touched only under the lock, so the head of the log line, which
        // needs its request count, is built here and written after the release.
        if (auto* source = demande.source) {
            source->derniereRequete = requete;
            source->derniereReponse = reponse;
            if (omis) tete = "demande n°" + Auralin::texteEntier(source->requetes) + " de ";
        } else if (omis) {
            tete = "demande (hôte non suivi, table pleine) de ";
        }
    }
    if (omis)
        Journal::info("temps", [&] {
            return tete + d.expediteur.description() + " : " + requete.entete() + ", envoi " +
                   requete.emission.hex() + " (" + requete.emission.description() + ") → réponse " +
                   reponse.entete() + ", réception = émission " + maintenant.hex() + " (forme du témoin)" +
                   Auralin::LimiteurJournal::suffixe(*omis);
        });
}

} // namespace AuralinAirPlay
