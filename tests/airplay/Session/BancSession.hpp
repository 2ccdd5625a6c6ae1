#pragma once
// What every session test against a receiver needs: a context, the group's clock, a running timing server,
// sessions aimed at a local port, and the reading of what a session published and recorded.

#include "airplay/Session/SessionEnceinte.hpp"

#include <asio/io_context.hpp>

#include <memory>
#include <string>
#include <vector>

namespace AuralinAirPlay::Essais {

struct Banc {
    // The bench's own context, unless it runs on a test's (the one a driver of virtual time runs).
    std::unique_ptr<asio::io_context> propre;
    asio::io_context& io;
    std::shared_ptr<HorlogeCommune> horloge = std::make_shared<HorlogeCommune>();
    std::shared_ptr<HorlogeServeurTemps> serveur =
        HorlogeServeurTemps::cree(io.get_executor(), std::make_shared<SocketUDP>(io.get_executor()), horloge);

    Banc() : propre(std::make_unique<asio::io_context>()), io(*propre) { serveur->demarre(); }
    explicit Banc(asio::io_context& contexte) : io(contexte) { serveur->demarre(); }
    // The server's reader ends once its cancellation has run.
    ~Banc() {
        serveur->arrete();
        io.restart();
        while (io.poll() > 0) {
        }
    }

    Banc(const Banc&) = delete;
    Banc& operator=(const Banc&) = delete;

    std::shared_ptr<SessionEnceinte> session(std::uint16_t port, SessionReglages reglages = {}) {
        return SessionEnceinte::cree(io.get_executor(), SessionCible("Salon", "127.0.0.1", port), horloge,
                                     serveur, std::move(reglages));
    }
};

// Every state published until the session is closed again (its first state is the closed one of a new
// session).
inline asio::awaitable<std::vector<SessionEtat>>
etatsJusquALaFin(Auralin::Flux<SessionEtat>::Abonnement& abonnement) {
    std::vector<SessionEtat> etats;
    while (auto etat = co_await abonnement.prochain()) {
        etats.push_back(*etat);
        if (etats.size() > 1 &&
            (etat->cas() == SessionEtat::Cas::fermee || etat->cas() == SessionEtat::Cas::erreur))
            break;
    }
    co_return etats;
}

inline std::vector<std::string> noms(const std::vector<SessionEtape>& etapes) {
    std::vector<std::string> resultat;
    for (const auto& e : etapes)
        resultat.push_back(e.nom);
    return resultat;
}

} // namespace AuralinAirPlay::Essais
