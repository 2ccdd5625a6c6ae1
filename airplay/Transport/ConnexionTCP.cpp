/*
 * Runs a TCP connection as shared state confined to one strand, which the public methods enter
 * through `entre`. Received bytes go from `morceau` to `tamponBrut` and pass through the transform
 * only when a reader takes them. Bytes to send are transformed first, then queued for a writer
 * coroutine. A caller that must wait leaves a `Reprise`, settled by the connect, the receive loop,
 * the writer or `termine`. The first end recorded in `finConnexion` closes the socket and is what
 * later operations throw.
 */
#include "airplay/Transport/ConnexionTCP.hpp"

#include "airplay/Commun/Journal.hpp"
#include "airplay/Transport/ErreurSocket.hpp"
#include "fondation/Acteur.hpp"
#include "fondation/Echeance.hpp"
#include "fondation/Nombres.hpp"
#include "fondation/RepriseUnique.hpp"
#include "fondation/Tache.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <cerrno>
#include <deque>
#include <tuple>
#include <utility>

namespace AuralinAirPlay {

namespace {

// The outcome a hand-over carries: none for success.
using Issue = std::optional<ErreurAirPlay>;
using Reprise = Auralin::RepriseUnique<Issue>;

// Completions give their error code as a value instead of throwing, so each can go through
// `traduit`.
constexpr auto enTuple = asio::experimental::as_tuple(asio::use_awaitable);

// The errno of a system error; Asio reports them in its own category, which is not std::system_category().
std::optional<int> numeroSysteme(const std::error_code& erreur) {
    if (erreur.category() == asio::error::get_system_category() ||
        erreur.category() == std::system_category())
        return erreur.value();
    // Resolver errors and end of stream have categories of their own; their values must not be
    // read as errno numbers.
    return std::nullopt;
}

} // namespace

// The actor's state, touched only on `serie`. The handles' operations, the receive loop and the writer all
// run there; the receive loop and the writer hold the state, so `~ConnexionTCP` closes the socket to end
// them.
struct ConnexionTCP::Etat {
    Etat(const asio::any_io_executor& executeur, std::string nom)
        : serie(Auralin::nouvelleSerie(executeur)), socket(serie), resolveur(serie), nom(std::move(nom)),
          morceau(tailleMorceau) {}

    struct Envoi {
        Octets octets;
        std::shared_ptr<Reprise> reprise;
    };

    // Declared before the socket and the resolver, which are built from it: members are
    // initialised in declaration order.
    asio::any_io_executor serie;
    asio::ip::tcp::socket socket;
    asio::ip::tcp::resolver resolveur;
    const std::string nom; // hote:port, for texts and logs
    std::unique_ptr<TransformationFlux> transformation;
    // Bytes as they came off the wire, not yet transformed. This is what lets a first transform be
    // installed after some of its bytes have arrived.
    Octets tamponBrut;
    // Target of the pending read, so it must be neither resized nor reused while `lectureArmee` is
    // true.
    Octets morceau;
    bool lectureArmee = false;
    std::shared_ptr<Reprise> lecteur;
    std::deque<Envoi> envois; // the front one is being written when `ecritureEnCours`
    bool ecritureEnCours = false;
    // Empty while the connection is usable; once set it never changes.
    std::optional<ErreurAirPlay> finConnexion;
    bool fermeeParLePair = false;

    // Records the first end, closes the socket and tells whoever waits.
    void termine(const ErreurAirPlay& fin, bool demandee, bool parLePair) {
        if (finConnexion) return;
        finConnexion = fin;
        fermeeParLePair = parLePair;
        std::error_code ignoree;
        resolveur.cancel();
        socket.close(ignoree);
        // The reader is woken without an error on purpose: it loops, takes what is still buffered,
        // and only then throws the recorded end.
        if (lecteur) lecteur->reprend(std::nullopt);
        // The entries are told but left in the queue, since a pending write may still refer to the
        // front one's bytes. The writer clears the queue when it stops.
        for (auto& envoi : envois)
            envoi.reprise->reprend(fin);
        Journal::detail(
            "tcp", [&] { return demandee ? nom + " : fermée" : nom + " : fermée, " + fin.description(); });
    }

    static bool estReinitialisation(const std::error_code& erreur) {
        return numeroSysteme(erreur) == ECONNRESET;
    }

    // Resolves and connects, then tells `reprise`; the opening settles on the first outcome.
    static asio::awaitable<void> connecte(std::shared_ptr<Etat> soi, std::string hote, std::uint16_t port,
                                          std::shared_ptr<Reprise> reprise) {
        using Resolveur = asio::ip::tcp::resolver;
        const auto service = Auralin::texteEntier(port);
        // An address needs no name service, and Asio resolves on a thread of its own, whose work the context
        // cannot see: resolving it here keeps the opening on the context alone.
        std::error_code pasUneAdresse;
        auto points = soi->resolveur.resolve(hote, service, Resolveur::numeric_host | Resolveur::numeric_service,
                                             pasUneAdresse);
        if (pasUneAdresse) {
            auto [erreurResolution, resolus] =
                co_await soi->resolveur.async_resolve(hote, service, Resolveur::numeric_service, enTuple);
            if (erreurResolution) {
                reprise->reprend(traduit(erreurResolution));
                co_return;
            }
            points = std::move(resolus);
        }
        // Each address in turn, its socket opened here: Asio's own loop over the addresses reports a socket it
        // could not open (no descriptor left) as a cancelled connection, which reads as a speaker that cut it.
        std::error_code erreur = asio::error::not_found;
        // With no address at all, `erreur` keeps `not_found` and the opening still fails.
        for (const auto& point : points) {
            // An end recorded during the opening comes from the caller's own wait, which already
            // has its outcome. Going on would reopen the socket that `termine` closed.
            if (soi->finConnexion) co_return;
            // A socket left open by a failed attempt cannot be opened again, and the next address
            // may be of the other family.
            soi->socket.close(erreur);
            const auto extremite = point.endpoint();
            soi->socket.open(extremite.protocol(), erreur);
            if (erreur) break;
            std::tie(erreur) = co_await soi->socket.async_connect(extremite, enTuple);
            if (!erreur) break;
        }
        // The error of the last address tried is the one reported: a refusal followed by an
        // unreachable host gives `introuvable`.
        if (erreur) {
            reprise->reprend(traduit(erreur));
            co_return;
        }
        // A refused option only costs latency, so it does not fail the opening.
        std::error_code ignoree;
        soi->socket.set_option(asio::ip::tcp::no_delay(true), ignoree);
        reprise->reprend(std::nullopt);
    }

    void arme(const std::shared_ptr<Etat>& soi) {
        // Safe to call at any moment: it does nothing when a read is pending, the connection has
        // ended or the buffer is full. The size is tested before a read, not after, so reads alone
        // can bring the buffer to 1,048,575 + 65,536 = 1,114,111 bytes. While the loop is paused,
        // the peer's end goes unnoticed too.
        if (lectureArmee || finConnexion || tamponBrut.size() >= plafondTampon) return;
        lectureArmee = true;
        // The socket's executor is the strand: the completion runs there.
        socket.async_read_some(asio::buffer(morceau),
                               [soi](std::error_code erreur, std::size_t n) { soi->recu(soi, erreur, n); });
    }

    void recu(const std::shared_ptr<Etat>& soi, const std::error_code& erreur, std::size_t n) {
        // Cleared first, or the `arme` below would take this finished read for a pending one and
        // the loop would stop.
        lectureArmee = false;
        tamponBrut.insert(tamponBrut.end(), morceau.begin(),
                          morceau.begin() + static_cast<std::ptrdiff_t>(n));
        if (erreur == asio::error::eof)
            termine(ErreurAirPlay::connexionPerdue(), false, true);
        else if (erreur)
            termine(traduit(erreur), false, estReinitialisation(erreur));
        else
            arme(soi);
        // Woken after the bytes are stored. The reader takes them itself, so none are lost if its
        // wait has just timed out.
        if (lecteur) lecteur->reprend(std::nullopt);
    }

    // Takes the whole buffer through the transform; none when there is nothing (yet) to give.
    std::optional<Octets> prendsDisponibles(const std::shared_ptr<Etat>& soi) {
        if (tamponBrut.empty()) return std::nullopt;
        Octets pris;
        // Emptying the buffer before `arme` gives a loop paused at the cap room to start again.
        pris.swap(tamponBrut);
        arme(soi);
        if (!transformation) return pris;
        Octets clair;
        try {
            clair = transformation->dechiffre(pris);
        } catch (const ErreurAirPlay& erreur) {
            // The bytes have already left the buffer, so the stream cannot be picked up where it
            // was. Recording the error makes later sends and reads fail as well.
            termine(erreur, false, false);
            throw;
        }
        // An empty result means the transform needs more bytes; `recois` then goes on waiting
        // instead of returning an empty block.
        if (clair.empty()) return std::nullopt;
        return clair;
    }

    // Writes the queued sends one after the other, in call order.
    static asio::awaitable<void> ecris(std::shared_ptr<Etat> soi) {
        soi->ecritureEnCours = true;
        while (!soi->envois.empty() && !soi->finConnexion) {
            // This reference stays valid across the suspension: sends only add at the back, which
            // does not move a deque's elements, and the entry is removed only after its write.
            auto& envoi = soi->envois.front();
            auto [erreur, n] = co_await asio::async_write(soi->socket, asio::buffer(envoi.octets), enTuple);
            envoi.reprise->reprend(erreur ? Issue(traduit(erreur)) : Issue());
            soi->envois.pop_front();
        }
        // Senders still queued at an end were told by `termine` before this loop could see it.
        soi->envois.clear();
        soi->ecritureEnCours = false;
    }

    // Waits for an opening or a send; its failure, late or cancelled included, ends the connection.
    static asio::awaitable<void> attendsOuTermine(std::shared_ptr<Etat> soi, std::shared_ptr<Reprise> reprise,
                                                  Auralin::Duree delai) {
        const Issue issue =
            co_await attendsJusqua(reprise, soi->serie, Auralin::echeanceDans(delai),
                                   Issue(ErreurAirPlay::delaiDepasse()), Issue(ErreurAirPlay::annulee()));
        // A late or cancelled send may have written part of its bytes, and anything sent after
        // them would land in the middle of a message. Closing is the only way to keep the stream
        // coherent.
        if (issue) {
            soi->termine(*issue, false, false);
            throw *issue;
        }
    }

    // The numeric texts of the two ends, read before the receive loop can close the socket.
    struct Extremites {
        std::optional<std::string> locale;
        std::optional<std::string> distante;
    };

    static asio::awaitable<Extremites> demarre(std::shared_ptr<Etat> soi, std::string hote, std::uint16_t port,
                                               Auralin::Duree delai) {
        auto reprise = std::make_shared<Reprise>();
        // The connect runs as a coroutine of its own, so the wait below can end at the deadline
        // while an address is still being tried.
        asio::co_spawn(soi->serie, connecte(soi, std::move(hote), port, reprise), asio::detached);
        co_await attendsOuTermine(soi, reprise, delai);
        Extremites extremites;
        std::error_code erreur;
        if (const auto locale = soi->socket.local_endpoint(erreur); !erreur)
            extremites.locale = locale.address().to_string();
        if (const auto distante = soi->socket.remote_endpoint(erreur); !erreur)
            extremites.distante = distante.address().to_string();
        soi->arme(soi);
        co_return extremites;
    }

    static asio::awaitable<void> envoie(std::shared_ptr<Etat> soi, Octets donnee, Auralin::Duree delai) {
        if (soi->finConnexion) throw *soi->finConnexion;
        // Checked before the transform and the queue, so a caller already cancelled leaves the
        // connection open.
        if (co_await Auralin::estAnnulee()) throw ErreurAirPlay::annulee();
        if (soi->transformation) {
            try {
                // Nothing suspends between the transform and the queueing, so blocks leave in the
                // order they were transformed, as a transform that numbers its blocks needs.
                donnee = soi->transformation->chiffre(donnee);
            } catch (const ErreurAirPlay& erreur) {
                soi->termine(erreur, false, false);
                throw;
            }
        }
        auto reprise = std::make_shared<Reprise>();
        soi->envois.push_back(Envoi{std::move(donnee), reprise});
        if (!soi->ecritureEnCours) asio::co_spawn(soi->serie, ecris(soi), asio::detached);
        co_await attendsOuTermine(soi, reprise, delai);
    }

    static asio::awaitable<Octets> recois(std::shared_ptr<Etat> soi, std::optional<Auralin::Duree> delai) {
        std::optional<Auralin::Instant> echeance;
        // Fixed once, before the loop, so that wake-ups do not extend it: with 2 s allowed and an
        // incomplete block after 1.5 s, 0.5 s remain.
        if (delai) echeance = Auralin::echeanceDans(*delai);
        for (;;) {
            // Comes before the checks for an end and a deadline, so buffered bytes are still
            // delivered after either.
            if (auto octets = soi->prendsDisponibles(soi)) co_return std::move(*octets);
            if (soi->finConnexion) throw *soi->finConnexion;
            if (soi->lecteur)
                throw ErreurAirPlay::etatInvalide("deux lectures en même temps sur " + soi->nom);
            if (echeance && *echeance <= Auralin::HorlogeContinue::now()) throw ErreurAirPlay::delaiDepasse();
            auto reprise = std::make_shared<Reprise>();
            soi->lecteur = reprise;
            const Issue issue =
                co_await attendsJusqua(reprise, soi->serie, echeance, Issue(ErreurAirPlay::delaiDepasse()),
                                       Issue(ErreurAirPlay::annulee()));
            // Must happen before the throw below, or every later read would be refused as a second
            // one.
            if (soi->lecteur == reprise) soi->lecteur.reset();
            if (issue) throw *issue;
        }
    }

    static asio::awaitable<void> installe(std::shared_ptr<Etat> soi,
                                          std::unique_ptr<TransformationFlux> transformation,
                                          Octets octetsNonLus) {
        if (soi->lecteur) throw ErreurAirPlay::etatInvalide("chiffrement installé pendant une lecture");
        // Bytes left unread under an old transform cannot be given to a new one. A first transform
        // may find some: they are taken as its input.
        if (soi->transformation && (!octetsNonLus.empty() || !soi->tamponBrut.empty()))
            throw ErreurAirPlay::etatInvalide("changement de chiffrement avec " +
                                              Auralin::texteEntier(static_cast<std::int64_t>(
                                                  octetsNonLus.size() + soi->tamponBrut.size())) +
                                              " octets non lus");
        soi->transformation = std::move(transformation);
        // The caller's bytes were received before those in the buffer: "AB" handed in and "CD"
        // buffered are read as "ABCD".
        soi->tamponBrut.insert(soi->tamponBrut.begin(), octetsNonLus.begin(), octetsNonLus.end());
        co_return;
    }
};

ConnexionTCP::ConnexionTCP(std::string hote, std::uint16_t port, asio::any_io_executor executeur)
    : hote_(std::move(hote)), port_(port),
      etat_(std::make_shared<Etat>(executeur, hote_ + ":" + Auralin::texteEntier(port))) {}

ConnexionTCP::~ConnexionTCP() {
    // Posted because the socket may be touched only on the strand; the captured pointer keeps the
    // state alive until then.
    asio::post(etat_->serie, [etat = etat_] {
        std::error_code ignoree;
        etat->resolveur.cancel();
        etat->socket.close(ignoree);
    });
}

asio::awaitable<std::shared_ptr<ConnexionTCP>> ConnexionTCP::ouvre(std::string hote, std::uint16_t port,
                                                                   Auralin::Duree delai) {
    if (port == 0) throw ErreurAirPlay::reseau("port 0 invalide");
    // The constructor is private, so `make_shared` cannot reach it. `hote` is copied here because
    // it is moved below.
    std::shared_ptr<ConnexionTCP> connexion(new ConnexionTCP(hote, port, co_await asio::this_coro::executor));
    auto etat = connexion->etat_;
    auto extremites = co_await Auralin::entre(etat->serie, Etat::demarre(etat, std::move(hote), port, delai));
    // Written before the connection is handed out and not changed afterwards, which lets the
    // accessors read them without the strand.
    connexion->adresseLocale_ = std::move(extremites.locale);
    connexion->adresseDistante_ = std::move(extremites.distante);
    Journal::detail(
        "tcp", [&] { return etat->nom + " : connecté depuis " + connexion->adresseLocale_.value_or("?"); });
    co_return connexion;
}

asio::awaitable<void> ConnexionTCP::envoie(Octets donnee, Auralin::Duree delai) {
    // The operation holds the shared state rather than this object, so a pending send does not
    // rely on the object's lifetime.
    co_await Auralin::entre(etat_->serie, Etat::envoie(etat_, std::move(donnee), delai));
}

asio::awaitable<Octets> ConnexionTCP::recois(std::optional<Auralin::Duree> delai) {
    co_return co_await Auralin::entre(etat_->serie, Etat::recois(etat_, delai));
}

asio::awaitable<void> ConnexionTCP::installe(std::unique_ptr<TransformationFlux> transformation,
                                             Octets octetsNonLus) {
    co_await Auralin::entre(etat_->serie,
                            Etat::installe(etat_, std::move(transformation), std::move(octetsNonLus)));
}

namespace {
// Runs a short synchronous step of the actor on its strand. GCC 12 destroys twice a capturing lambda made
// inside a co_await expression: callers name theirs first.
template <typename F>
asio::awaitable<std::invoke_result_t<F>> surLaSerie(asio::any_io_executor serie, F etape) {
    // The step is passed as a parameter, which the coroutine frame keeps; a capture would die with
    // the temporary lambda.
    return Auralin::entre(std::move(serie), [](F f) -> asio::awaitable<std::invoke_result_t<F>> {
        co_return f();
    }(std::move(etape)));
}
} // namespace

asio::awaitable<void> ConnexionTCP::ferme(std::optional<ErreurAirPlay> apres) {
    const bool echue = apres && apres->cas() == ErreurAirPlay::Cas::delaiDepasse;
    auto etape = [etat = etat_, echue] {
        // Queued sends fail with this end at once, a waiting read once the buffer is empty.
        etat->termine(echue ? ErreurAirPlay::delaiDepasse() : ErreurAirPlay::connexionPerdue(), true, false);
    };
    co_await surLaSerie(etat_->serie, std::move(etape));
}

asio::awaitable<bool> ConnexionTCP::estFermee() {
    // A snapshot: the connection may end before the caller resumes.
    auto lecture = [etat = etat_] { return etat->finConnexion.has_value(); };
    co_return co_await surLaSerie(etat_->serie, std::move(lecture));
}

asio::awaitable<std::optional<ErreurAirPlay>> ConnexionTCP::raisonFermeture() {
    auto lecture = [etat = etat_] { return etat->finConnexion; };
    co_return co_await surLaSerie(etat_->serie, std::move(lecture));
}

asio::awaitable<bool> ConnexionTCP::fermeeParLePair() {
    auto lecture = [etat = etat_] { return etat->fermeeParLePair; };
    co_return co_await surLaSerie(etat_->serie, std::move(lecture));
}

ErreurAirPlay ConnexionTCP::traduit(const std::error_code& erreur) {
    // Any resolver failure counts as a host not found. What is neither that, an errno nor an end
    // of stream keeps its own message.
    if (erreur.category() == asio::error::get_netdb_category() ||
        erreur.category() == asio::error::get_addrinfo_category())
        return ErreurAirPlay::introuvable();
    if (const auto numero = numeroSysteme(erreur)) return erreurSocket(*numero);
    if (erreur == asio::error::eof) return ErreurAirPlay::connexionPerdue();
    return ErreurAirPlay::reseau(erreur.message());
}

} // namespace AuralinAirPlay
