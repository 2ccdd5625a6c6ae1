#pragma once
// A fixture for servers that answer time requests (the group's timing server, the reference-form
// responder): the server on its own socket and loop, and a speaker's blocking UDP socket to ask it.

#include "tests/commun/BoucleAsio.hpp"
#include "tests/commun/PairUDP.hpp"

#include "airplay/Commun/Journal.hpp"
#include "airplay/Horloge/HorlogeCommune.hpp"
#include "airplay/Transport/SocketUDP.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace AuralinAirPlay::Tests {

template <typename Serveur> struct BancServeurTemps : testing::Test {
    AuralinTests::BoucleAsio boucle;
    std::shared_ptr<HorlogeCommune> horloge = std::make_shared<HorlogeCommune>();
    std::shared_ptr<SocketUDP> socket = std::make_shared<SocketUDP>(boucle.executeur());
    std::shared_ptr<Serveur> serveur = Serveur::cree(boucle.executeur(), socket, horloge);
    AuralinTests::PairUDP client;
    NiveauJournal niveauAvant = Journal::niveau();

    void TearDown() override { Journal::regleNiveau(niveauAvant); }

    // The reply, once the server has also counted the request (it does so right after sending).
    Octets echange(const Octets& demande, const AuralinTests::PairUDP& par) {
        par.envoie(demande, serveur->port());
        auto reponse = par.recois().value();
        boucle.synchronise();
        return reponse;
    }
    // Waits for the handler under way, so that everything it logged is captured.
    std::string journalCapture() {
        boucle.synchronise();
        return testing::internal::GetCapturedStderr();
    }
};

} // namespace AuralinAirPlay::Tests
