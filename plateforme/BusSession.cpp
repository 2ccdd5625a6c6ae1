/*
 * Runs a D-Bus session connection on one thread of its own and lets coroutines on other executors
 * call methods and receive signals through it. A call is posted to that thread, recorded under a
 * number and sent; the pump later reads the reply, which resumes the waiting coroutine unless its
 * deadline came first. A subscription is kept under a number too, matched again on each new
 * connection, and its signals are decoded here, then posted to the subscriber's executor. The
 * connection is opened on demand and dropped on error. The maps of calls and subscriptions have no
 * lock: they are touched on the bus thread, or after it was joined.
 */
#include "plateforme/BusSession.hpp"

#include "plateforme/CopieDBus.hpp"
#include "plateforme/SignauxEnAttente.hpp"

#include "fondation/Echeance.hpp"
#include "fondation/PartageHorsDeSonFil.hpp"
#include "fondation/RepriseUnique.hpp"
#include "fondation/VoieRetour.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <limits>
#include <functional>
#include <map>
#include <mutex>

namespace AuralinPlateforme {

namespace {

// How many requests the bus thread serves in one go: then the calls to send and a stop come first, and a
// flooding peer cannot hold the thread.
constexpr int requetesParTranche = 32;

// Our own deadlines decide (on the continuous clock, which tests drive): sd-bus is told to wait forever.
constexpr std::uint64_t sansDelaiSdBus = std::numeric_limits<std::uint64_t>::max();

// The complete types of a signature among those the layer reads; none for any other.
std::optional<std::vector<std::string>> typesComplets(const std::string& signature) {
    static const std::vector<std::string> connus{"a{sv}", "as", "s", "o", "b", "u", "v"};
    std::vector<std::string> types;
    // Cuts the signature from left to right: "sa{sv}as" gives "s", "a{sv}" and "as", while "si"
    // gives none because "i" is not known. An empty signature gives an empty list, which is a
    // valid answer and not the same as none.
    for (std::size_t position = 0; position < signature.size();) {
        bool trouve = false;
        for (const auto& type : connus)
            if (signature.compare(position, type.size(), type) == 0) {
                types.push_back(type);
                position += type.size();
                trouve = true;
                break;
            }
        if (!trouve) return std::nullopt;
    }
    return types;
}

// Reads the arguments of a message by their expected types; throws sdbus::Error when they differ or when
// they bring more than `budget`.
std::vector<ValeurDBus> lisArguments(sdbus::Message& message, const std::vector<std::string>& types,
                                     BudgetDBus& budget) {
    std::vector<ValeurDBus> valeurs;
    for (const auto& type : types) {
        ValeurDBus valeur{type, {}};
        if (type == "s" || type == "o") {
            std::string texte;
            if (type == "s")
                message >> texte;
            else {
                sdbus::ObjectPath chemin;
                message >> chemin;
                texte = chemin;
            }
            valeur.contenu = std::move(texte);
        } else if (type == "b") {
            bool vrai = false;
            message >> vrai;
            valeur.contenu = vrai;
        } else if (type == "u") {
            std::uint32_t entier = 0;
            message >> entier;
            valeur.contenu = std::uint64_t{entier};
        } else if (type == "v") {
            sdbus::Variant variante;
            message >> variante;
            // A failed read leaves the message false; the variant is then not copied, and the
            // check after the branches throws.
            if (message) valeur = copieVariant(variante, budget);
        } else if (type == "as") {
            std::vector<std::string> textes;
            message >> textes;
            valeur.contenu = std::move(textes);
        } else {
            std::map<std::string, sdbus::Variant> entrees;
            message >> entrees;
            valeur.contenu = copieDictionnaire(entrees, budget);
        }
        if (!message) throw sdbus::Error(ErreursDBus::signatureInattendue, "argument manquant");
        // The other two types were handed the budget while being copied, so counting them here
        // would charge them twice.
        if (type != "v" && type != "a{sv}") compte(valeur, budget);
        valeurs.push_back(std::move(valeur));
    }
    return valeurs;
}

// Builds the match rule the bus filters by. An empty field is left out and so matches anything:
// with only a path "/a" and a member "M", the text is type='signal',path='/a',member='M'.
std::string regleDeCorrespondance(const BusSession::Regle& regle) {
    std::string texte = "type='signal'";
    const auto ajoute = [&texte](const char* cle, const std::string& valeur) {
        if (!valeur.empty()) texte += std::string(",") + cle + "='" + valeur + "'";
    };
    ajoute("sender", regle.emetteur);
    ajoute("path", regle.chemin);
    ajoute("interface", regle.interface);
    ajoute("member", regle.membre);
    if (regle.arg0) ajoute("arg0", *regle.arg0);
    return texte;
}

} // namespace

// Shared by the subscriber's handle and the bus thread's record, so either may go first. `actif`
// is the one field that changes once the subscription is posted, hence the atomic. The core is
// held weakly: a handle that outlives the session does not keep it alive.
struct BusSession::Abonnement::Etat {
    std::atomic<bool> actif{true};
    std::weak_ptr<Coeur> coeur;
    std::uint64_t numero = 0;
};

// Everything below runs on the bus thread, but for `io` and the posting functions.
struct BusSession::Coeur {
    // A call sent and not answered yet. It owns the proxy, which must live until the reply
    // callback has returned, and the expected types, already parsed, by which the reply is read.
    struct Attente {
        std::unique_ptr<sdbus::IProxy> mandataire;
        std::vector<std::string> types;
        std::shared_ptr<Auralin::RepriseUnique<Reponse>> reprise;
    };
    // Outlives the connections: `emplacement` is the match on the current one and is empty while
    // there is none. `types` is none when the signature asked for is not one the layer reads; such
    // a subscription delivers nothing.
    struct Souscription {
        Regle regle;
        std::optional<std::vector<std::string>> types;
        Auralin::VoieRetour versAbonne;
        std::function<void(Signal)> rappel;
        std::shared_ptr<Abonnement::Etat> etat;
        std::shared_ptr<SignauxEnAttente> enAttente;
        sdbus::Slot emplacement;
    };

    explicit Coeur(std::optional<std::string> adresse) : adresse(std::move(adresse)) {}

    std::optional<std::string> adresse;
    asio::io_context io;
    std::unique_ptr<sdbus::IConnection> connexion;
    asio::posix::stream_descriptor descripteur{io};
    // sd-bus's own deadlines (authentication) are on CLOCK_MONOTONIC, which asio's steady clock reads.
    asio::steady_timer minuterie{io};
    // At most one wait per direction is pending, however often the pump arms the descriptor;
    // `suitePrevue` does the same for the pump's posted continuation.
    bool attendLecture = false;
    bool attendEcriture = false;
    bool suitePrevue = false;
    // Numbers calls and subscriptions; taken from any thread.
    std::atomic<std::uint64_t> prochainNumero{1};
    std::map<std::uint64_t, Attente> attentes;
    std::map<std::uint64_t, Souscription> souscriptions;

    // Opens the connection if there is none and puts every recorded subscription back on it. A
    // failure at any step undoes the whole through `perdue`, so the next call or subscription
    // starts afresh.
    bool assureConnexion() {
        if (connexion) return true;
        try {
            connexion = adresse ? sdbus::createSessionBusConnectionWithAddress(*adresse)
                                : sdbus::createSessionBusConnection();
            // The asio descriptor closes what it is given, and the connection closes its own: each
            // needs a descriptor to itself.
            const int copie = ::dup(connexion->getEventLoopPollData().fd);
            if (copie < 0) throw sdbus::Error(ErreursDBus::deconnecte, "dup");
            descripteur.assign(copie);
            for (auto& [numero, souscription] : souscriptions)
                installe(numero, souscription);
            return true;
        } catch (const sdbus::Error&) {
            perdue();
            return false;
        }
    }

    void installe(std::uint64_t numero, Souscription& souscription) {
        // The callback keeps the number and not the reference, and `recoit` looks it up again, so
        // a subscription erased meanwhile is simply not found.
        souscription.emplacement = connexion->addMatch(
            regleDeCorrespondance(souscription.regle), [this, numero](sdbus::Message& message) {
                recoit(numero, message);
            });
    }

    void recoit(std::uint64_t numero, sdbus::Message& message) {
        const auto trouvee = souscriptions.find(numero);
        if (trouvee == souscriptions.end() || !trouvee->second.types) return;
        auto& souscription = trouvee->second;
        // Stamped before decoding, so the time given to the subscriber does not include the
        // reading.
        const auto recu = Auralin::HorlogeContinue::now();
        Signal signal;
        BudgetDBus budget;
        try {
            signal = Signal{message.getSender(), message.getPath(),
                            lisArguments(message, *souscription.types, budget), recu};
        } catch (const sdbus::Error&) {
            return; // not the shape this subscriber reads, or too big: dropped
        }
        // One posted delivery takes all that `prends` gives, so nothing more is posted when
        // `ajoute` returns false.
        if (!souscription.enAttente->ajoute(std::move(signal), budget.utilise())) return;
        // The lambda owns shares of the state and the queue and a copy of the callback, since the
        // subscription may be erased before it runs.
        souscription.versAbonne.poste([etat = souscription.etat, rappel = souscription.rappel,
                                       enAttente = souscription.enAttente] {
            // The flag is read before each signal, not once for the batch: a callback that drops
            // its own handle on the first of three signals does not get the other two.
            for (auto& signal : enAttente->prends())
                if (etat->actif.load()) rappel(std::move(signal));
        });
    }

    void envoie(std::uint64_t numero, Appel appel, std::shared_ptr<Auralin::RepriseUnique<Reponse>> reprise) {
        // Checked before connecting: a reply that could not be read is refused without sending the
        // call.
        const auto types = typesComplets(appel.signatureReponse);
        if (!types) {
            reprise->reprend({ErreursDBus::signatureInattendue, appel.signatureReponse, {}});
            return;
        }
        if (!assureConnexion()) {
            reprise->reprend({ErreursDBus::deconnecte, "bus de session injoignable", {}});
            return;
        }
        try {
            auto mandataire = sdbus::createProxy(*connexion, appel.destination, appel.chemin);
            auto message = mandataire->createMethodCall(appel.interface, appel.membre);
            for (const auto& argument : appel.arguments)
                message << argument;
            // Recorded before the call is made, because `termine` finds the call by its number.
            // `reprise` is copied, not moved, so that the catch below can still answer the caller.
            attentes[numero] = Attente{std::move(mandataire), *types, reprise};
            attentes[numero].mandataire->callMethod(
                message,
                [this, numero](sdbus::MethodReply& reponse, const sdbus::Error* erreur) {
                    termine(numero, reponse, erreur);
                },
                sansDelaiSdBus);
        } catch (const sdbus::Error& erreur) {
            attentes.erase(numero);
            reprise->reprend({erreur.getName(), erreur.getMessage(), {}});
        }
        // The send may have changed what sd-bus waits for, so the pump runs at once and arms the
        // descriptor accordingly.
        pompe();
    }

    void termine(std::uint64_t numero, sdbus::MethodReply& message, const sdbus::Error* erreur) {
        const auto trouvee = attentes.find(numero);
        // The call was already forgotten, after its deadline for instance: nobody waits for this
        // reply.
        if (trouvee == attentes.end()) return;
        Reponse reponse;
        if (erreur) {
            reponse = {erreur->getName(), erreur->getMessage(), {}};
        } else {
            try {
                BudgetDBus budget;
                reponse.valeurs = lisArguments(message, trouvee->second.types, budget);
            } catch (const sdbus::Error& illisible) {
                // Only the oversized case keeps its own name; every other reading error is
                // reported as an unexpected signature, with its message kept.
                const bool tropGrande = illisible.getName() == ErreursDBus::tropVolumineux;
                reponse = {tropGrande ? ErreursDBus::tropVolumineux : ErreursDBus::signatureInattendue,
                           illisible.getMessage(), {}};
            }
        }
        trouvee->second.reprise->reprend(std::move(reponse));
        // sd-bus still uses the proxy when this callback returns: it goes a moment later.
        asio::post(io, [this, numero] { attentes.erase(numero); });
    }

    // Serves one slice of what waits; a next slice, if more waits, comes after the work queued meanwhile.
    void pompe() {
        if (!connexion) return;
        try {
            for (int servies = 0; servies < requetesParTranche; ++servies) {
                // A stop is noticed between two requests, without waiting for the slice to end.
                if (io.stopped()) return;
                if (!connexion->processPendingRequest()) {
                    // Nothing is left to process, so the thread goes back to asio until the
                    // descriptor or sd-bus's deadline calls the pump again.
                    arme(connexion->getEventLoopPollData());
                    return;
                }
            }
            // The pump is entered from sends, waits and the timer; the flag keeps one continuation
            // queued at most. With 100 requests waiting, the slices serve 32, 32, 32 and 4, and
            // the last one arms the waits.
            if (!suitePrevue) {
                suitePrevue = true;
                asio::post(io, [this] {
                    suitePrevue = false;
                    pompe();
                });
            }
        } catch (const sdbus::Error&) {
            perdue();
        }
    }

    void arme(const sdbus::IConnection::PollData& donnees) {
        if ((donnees.events & POLLIN) && !attendLecture) {
            attendLecture = true;
            descripteur.async_wait(asio::posix::descriptor_base::wait_read, [this](std::error_code erreur) {
                attendLecture = false;
                if (!erreur) pompe();
            });
        }
        if ((donnees.events & POLLOUT) && !attendEcriture) {
            attendEcriture = true;
            descripteur.async_wait(asio::posix::descriptor_base::wait_write, [this](std::error_code erreur) {
                attendEcriture = false;
                if (!erreur) pompe();
            });
        }
        if (const auto reste = donnees.getRelativeTimeout()) {
            // Setting a new expiry cancels the previous wait, whose handler then gets an error and
            // does not pump.
            minuterie.expires_after(*reste);
            minuterie.async_wait([this](std::error_code erreur) {
                if (!erreur) pompe();
            });
        }
    }

    // The connection is gone: every waiting call fails, subscriptions wait for the next connection.
    void perdue() {
        // The map is emptied before any caller is answered. The proxies and the matches then go
        // before the connection they were made on, which is reset last.
        auto enCours = std::move(attentes);
        attentes.clear();
        for (auto& [numero, attente] : enCours)
            attente.reprise->reprend({ErreursDBus::deconnecte, "connexion au bus perdue", {}});
        enCours.clear();
        for (auto& [numero, souscription] : souscriptions)
            souscription.emplacement.reset();
        std::error_code ignoree;
        descripteur.close(ignoree);
        minuterie.cancel();
        connexion.reset();
    }
};

std::shared_ptr<BusSession> BusSession::ouvre(std::optional<std::string> adresse) {
    // Destroying the session joins the bus thread, which a thread cannot do to itself; `surSonFil`
    // is passed so that the release can tell where it runs.
    return Auralin::partageHorsDeSonFil(new BusSession(std::move(adresse)), &BusSession::surSonFil);
}

namespace {

// The bus threads still running when the process exits. sd-bus's values (`sdbus::Variant`) are made on a
// connection that sdbus-c++ keeps in a static: a bus thread reading a peer's flood while the statics go
// would use it destroyed. This registry is made after that static, so it goes before it, and stops the
// threads first.
class FilsBus {
public:
    static FilsBus& instance() {
        sdbus::Variant amorce; // makes sdbus-c++'s own static first
        static FilsBus fils;
        return fils;
    }
    // The stops run under the lock, which `arreteFil` does not take. A session stopped here still
    // exists; its destructor may call `arreteFil` again without harm.
    ~FilsBus() {
        std::lock_guard verrou(verrou_);
        for (const auto& arret : arrets_)
            arret.second();
        parti.store(true);
    }
    // Gone with the statics: a session closed later has nothing to withdraw.
    static inline constinit std::atomic<bool> parti{false};
    void inscris(const void* cle, std::function<void()> arret) {
        std::lock_guard verrou(verrou_);
        arrets_.emplace(cle, std::move(arret));
    }
    void retire(const void* cle) {
        std::lock_guard verrou(verrou_);
        arrets_.erase(cle);
    }

private:
    std::mutex verrou_;
    std::map<const void*, std::function<void()>> arrets_;
};

} // namespace

BusSession::BusSession(std::optional<std::string> adresse)
    : coeur_(std::make_shared<Coeur>(std::move(adresse))) {
    // The thread borrows the core by plain pointer: the session joins it before letting the core
    // go. The work guard keeps `run` from returning while nothing is queued.
    fil_ = std::thread([coeur = coeur_.get()] {
        auto travail = asio::make_work_guard(coeur->io);
        coeur->io.run();
    });
    idFil_ = fil_.get_id();
    // Registered last, once the thread that `arreteFil` joins has been started.
    FilsBus::instance().inscris(this, [this] { arreteFil(); });
}

BusSession::~BusSession() {
    // Withdrawn first, so that the registry cannot call into a session being destroyed.
    if (!FilsBus::parti.load()) FilsBus::instance().retire(this);
    arreteFil();
    // The thread is joined, so its data can be touched from here: calls still waiting are answered
    // as disconnected, then the subscribers' callbacks are released.
    coeur_->perdue();
    coeur_->souscriptions.clear();
}

void BusSession::arreteFil() {
    // Whatever a peer still has queued is not waited for: the thread leaves after the slice it serves.
    coeur_->io.stop();
    // A second call finds nothing to join, which lets both the registry and the destructor come
    // here.
    if (fil_.joinable()) fil_.join();
}

asio::awaitable<BusSession::Reponse> BusSession::appelle(Appel appel, Auralin::Duree delai) {
    auto executeur = co_await asio::this_coro::executor;
    // Shared between the bus thread and this coroutine: the reply and the deadline race for it,
    // and one of them resumes the caller.
    auto reprise = std::make_shared<Auralin::RepriseUnique<Reponse>>();
    auto* coeur = coeur_.get();
    const auto numero = coeur->prochainNumero.fetch_add(1);
    asio::post(coeur->io, [coeur, numero, appel = std::move(appel), reprise]() mutable {
        coeur->envoie(numero, std::move(appel), std::move(reprise));
    });
    const Reponse echue{ErreursDBus::delaiDepasse, "pas de réponse à temps", {}};
    auto reponse =
        co_await Auralin::attendsJusqua(reprise, executeur, Auralin::echeanceDans(delai), echue, echue);
    // A late reply would be refused by the hand-over anyway; forgetting the call frees its proxy.
    if (reponse.erreur && *reponse.erreur == ErreursDBus::delaiDepasse)
        asio::post(coeur->io, [coeur, numero] { coeur->attentes.erase(numero); });
    co_return reponse;
}

BusSession::Abonnement BusSession::abonne(Regle regle, asio::any_io_executor executeur,
                                          std::function<void(Signal)> rappel) {
    Abonnement abonnement;
    abonnement.etat_ = std::make_shared<Abonnement::Etat>();
    abonnement.etat_->coeur = coeur_;
    abonnement.etat_->numero = coeur_->prochainNumero.fetch_add(1);
    // The way back is made now, on the caller's thread, while the executor's context stands; the
    // rest happens on the bus thread.
    asio::post(coeur_->io, [coeur = coeur_.get(), etat = abonnement.etat_, regle = std::move(regle),
                            versAbonne = Auralin::VoieRetour(executeur), rappel = std::move(rappel)]() mutable {
        auto types = typesComplets(regle.signature);
        // Recorded before connecting, so a subscription made while the bus is unreachable is
        // installed by the next connection that succeeds.
        auto& souscription = coeur->souscriptions[etat->numero] =
            Coeur::Souscription{std::move(regle), std::move(types), std::move(versAbonne), std::move(rappel), etat,
                                std::make_shared<SignauxEnAttente>(), {}};
        // A connection opened just now has already installed this subscription along with the
        // others; a second match would deliver each signal twice. With a connection already open,
        // the slot is empty and is filled here.
        if (coeur->assureConnexion() && !souscription.emplacement) {
            try {
                coeur->installe(etat->numero, souscription);
            } catch (const sdbus::Error&) {
                coeur->perdue();
            }
        }
        coeur->pompe();
    });
    return abonnement;
}

BusSession::Abonnement& BusSession::Abonnement::operator=(Abonnement&& autre) noexcept {
    if (this != &autre) {
        // The subscription held until now ends before the other one is taken over.
        quitte();
        etat_ = std::move(autre.etat_);
    }
    return *this;
}

BusSession::Abonnement::~Abonnement() { quitte(); }

void BusSession::Abonnement::quitte() noexcept {
    if (!etat_) return;
    // Takes effect at once, even for signals already posted to the subscriber; the record itself
    // is erased later, on the bus thread.
    etat_->actif.store(false);
    // The handler takes a plain pointer: a shared one, queued in the core's own `io`, would keep
    // the core alive for as long as the handler had not run.
    if (auto coeur = etat_->coeur.lock())
        asio::post(coeur->io, [coeur = coeur.get(), numero = etat_->numero] { coeur->souscriptions.erase(numero); });
    etat_.reset();
}

} // namespace AuralinPlateforme
