#include "airplay/Transport/SocketUDP.hpp"

#include "airplay/Commun/Journal.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Transport/ErreurSocket.hpp"
#include "fondation/Echeance.hpp"
#include "fondation/Nombres.hpp"
#include "fondation/RepriseUnique.hpp"
#include "fondation/Tache.hpp"

#include <asio/generic/datagram_protocol.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <mutex>
#include <system_error>
#include <variant>
#include <vector>

namespace AuralinAirPlay {

namespace {

using Reception = std::variant<DatagrammeUDP, ErreurAirPlay>;

std::string textePort(std::uint16_t port) {
    return Auralin::texteEntier(port);
}

// Binds `descripteur` to the wildcard address of its family; the errno of a failure.
int lie(int descripteur, SocketUDP::Famille famille, std::uint16_t port) {
    int resultat;
    if (famille == SocketUDP::Famille::ipv4) {
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_port = htons(port);
        adresse.sin_addr.s_addr = htonl(INADDR_ANY);
        resultat = ::bind(descripteur, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse);
    } else {
        sockaddr_in6 adresse{};
        adresse.sin6_family = AF_INET6;
        adresse.sin6_port = htons(port);
        adresse.sin6_addr = in6addr_any;
        resultat = ::bind(descripteur, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse);
    }
    return resultat == 0 ? 0 : errno;
}

} // namespace

// The receiving side: shared with the pending receive, which never holds the socket object itself, so that a
// socket nobody uses any more is closed even while a receive is pending.
struct SocketUDP::Etat {
    Etat(const asio::any_io_executor& executeur, int descripteur, Famille famille, std::uint16_t port)
        : serie(Auralin::nouvelleSerie(executeur)),
          source(serie, asio::generic::datagram_protocol(famille == Famille::ipv4 ? AF_INET : AF_INET6, IPPROTO_UDP),
                 descripteur),
          descripteur(descripteur), portLocal(port), tampon(65536) {}

    // Runs the receives, their completions and the readers' deadlines; the only place where `source`,
    // `tampon` and `expediteur` are touched. Asio reads the socket under its own bookkeeping of the
    // descriptor, so no read reaches the descriptor once it is closed, even when its number was given to
    // another socket since.
    asio::any_io_executor serie;
    asio::generic::datagram_protocol::socket source;
    // For `sendto` under the lock, which refuses a closed socket before the descriptor can be closed.
    const int descripteur;
    const std::uint16_t portLocal;
    std::vector<std::uint8_t> tampon;
    asio::generic::datagram_protocol::endpoint expediteur;

    // The receive state. The socket's lock comes before a reader's hand-over lock, never after.
    mutable std::mutex garde;
    std::deque<DatagrammeUDP> file;
    std::size_t perdus = 0;
    std::shared_ptr<Auralin::RepriseUnique<Reception>> lecteur;
    bool fermee = false;

    // One datagram per completion: a flood gives way to the context's other handlers between datagrams
    // instead of holding a thread for as long as it lasts.
    static void arme(std::shared_ptr<Etat> etat) {
        // The socket's executor is the strand: the completion runs there.
        auto& soi = *etat;
        soi.source.async_receive_from(asio::buffer(soi.tampon), soi.expediteur,
                                      [etat = std::move(etat)](std::error_code erreur, std::size_t n) mutable {
                                          if (!etat->source.is_open()) return;
                                          if (!erreur) etat->recu(n);
                                          arme(std::move(etat));
                                      });
    }

    void recu(std::size_t n) {
        const auto recuA = Auralin::HorlogeContinue::now();
        auto adresse = AdresseUDP::depuisBrute(expediteur.data(), static_cast<socklen_t>(expediteur.size()));
        if (!adresse) return;
        const auto debut = tampon.begin();
        range(DatagrammeUDP{Octets(debut, debut + static_cast<std::ptrdiff_t>(n)), std::move(*adresse), recuA});
    }

    // The oldest queued datagram, or none after registering `reprise` as the one waiting reader.
    std::optional<DatagrammeUDP> prendOuInscris(const std::shared_ptr<Auralin::RepriseUnique<Reception>>& reprise) {
        std::lock_guard verrou(garde);
        if (!file.empty()) {
            DatagrammeUDP premier = std::move(file.front());
            file.pop_front();
            return premier;
        }
        if (fermee) throw ErreurAirPlay::connexionPerdue();
        if (lecteur)
            throw ErreurAirPlay::etatInvalide("deux lectures en même temps sur le port UDP " +
                                              textePort(portLocal));
        lecteur = reprise;
        return std::nullopt;
    }

    // Hands the datagram to the waiting reader, else queues it, dropping the oldest beyond the capacity.
    void range(DatagrammeUDP datagramme) {
        std::lock_guard verrou(garde);
        if (fermee) return;
        if (auto attente = std::move(lecteur); attente && attente->reprend(datagramme)) return;
        file.push_back(std::move(datagramme));
        if (file.size() > capaciteFile) {
            file.pop_front();
            ++perdus;
        }
    }
};

SocketUDP::SocketUDP(asio::any_io_executor executeur, std::uint16_t port, Famille famille)
    : famille_(famille) {
    const int descripteur =
        ::socket(famille == Famille::ipv4 ? AF_INET : AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (descripteur < 0) throw erreurSocket(errno, "socket");
    auto echoue = [descripteur](std::string texte) {
        ::close(descripteur);
        return ErreurAirPlay::reseau(std::move(texte));
    };
    const int drapeaux = ::fcntl(descripteur, F_GETFL);
    if (drapeaux < 0 || ::fcntl(descripteur, F_SETFL, drapeaux | O_NONBLOCK) < 0)
        throw echoue("fcntl : " + texteErrno(errno));
    if (const int erreur = lie(descripteur, famille, port); erreur != 0)
        throw echoue(erreur == EADDRINUSE ? "port UDP " + textePort(port) + " déjà utilisé"
                                          : "bind : " + texteErrno(erreur));

    // The port announced to speakers: with port 0, one the system chose, which must be read back.
    sockaddr_storage liee{};
    socklen_t longueur = sizeof liee;
    std::optional<AdresseUDP> adresse;
    int erreurLecture = 0;
    if (::getsockname(descripteur, reinterpret_cast<sockaddr*>(&liee), &longueur) == 0)
        adresse = AdresseUDP::depuisBrute(reinterpret_cast<const sockaddr*>(&liee), longueur);
    else
        erreurLecture = errno;
    if (adresse && adresse->port() != 0)
        portLocal_ = adresse->port();
    else if (port != 0)
        portLocal_ = port;
    else
        throw echoue("port local illisible après bind : " +
                     (erreurLecture != 0 ? texteErrno(erreurLecture) : std::string("adresse illisible")));

    try {
        etat_ = std::make_shared<Etat>(executeur, descripteur, famille, portLocal_);
    } catch (const std::system_error& e) {
        throw echoue(std::string("bind : ") + e.what());
    }
    asio::post(etat_->serie, [etat = etat_] { Etat::arme(etat); });
    Journal::detail("udp", [&] { return "liée sur le port " + textePort(portLocal_); });
}

SocketUDP::~SocketUDP() {
    ferme();
}

std::size_t SocketUDP::datagrammesPerdus() const {
    std::lock_guard verrou(etat_->garde);
    return etat_->perdus;
}

bool SocketUDP::envoie(OctetsVue donnee, const AdresseUDP& vers) {
    if (vers.estIPv6() != (famille_ == Famille::ipv6))
        throw ErreurAirPlay::reseau("adresse " + vers.description() + " d'une autre famille que la socket");
    std::lock_guard verrou(etat_->garde);
    if (etat_->fermee) throw ErreurAirPlay::connexionPerdue();
    const ssize_t n = ::sendto(etat_->descripteur, donnee.data(), donnee.size(), 0,
                               reinterpret_cast<const sockaddr*>(vers.brute().data()),
                               static_cast<socklen_t>(vers.brute().size()));
    if (n >= 0 && static_cast<std::size_t>(n) == donnee.size()) return true;
    switch (const int erreur = n < 0 ? errno : EMSGSIZE) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ENOBUFS:
        return false;
    default:
        throw erreurSocket(erreur, "sendto");
    }
}

asio::awaitable<DatagrammeUDP> SocketUDP::recois(std::optional<Auralin::Duree> delai) {
    if (co_await Auralin::estAnnulee()) throw ErreurAirPlay::annulee();
    auto etat = etat_;
    auto reprise = std::make_shared<Auralin::RepriseUnique<Reception>>();
    if (auto premier = etat->prendOuInscris(reprise)) co_return std::move(*premier);
    std::optional<Auralin::Instant> echeance;
    if (delai) echeance = Auralin::echeanceDans(*delai);
    Reception issue = co_await attendsJusqua(reprise, etat->serie, echeance, Reception(ErreurAirPlay::delaiDepasse()),
                                         Reception(ErreurAirPlay::annulee()));
    {
        std::lock_guard verrou(etat->garde);
        if (etat->lecteur == reprise) etat->lecteur.reset();
    }
    if (auto* erreur = std::get_if<ErreurAirPlay>(&issue)) throw *erreur;
    co_return std::get<DatagrammeUDP>(std::move(issue));
}

void SocketUDP::ferme() {
    std::shared_ptr<Auralin::RepriseUnique<Reception>> lecteur;
    {
        std::lock_guard verrou(etat_->garde);
        if (etat_->fermee) return;
        etat_->fermee = true;
        lecteur = std::move(etat_->lecteur);
    }
    if (lecteur) lecteur->reprend(ErreurAirPlay::connexionPerdue());
    // Closing the descriptor ends the pending receive; it happens where the receive lives.
    asio::post(etat_->serie, [etat = etat_] {
        std::error_code ignoree;
        etat->source.close(ignoree);
    });
    Journal::detail("udp", [&] { return "port " + textePort(portLocal_) + " fermé"; });
}

} // namespace AuralinAirPlay
