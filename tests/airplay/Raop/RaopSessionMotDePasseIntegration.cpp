// shairport-sync with a password: the session has none to give (it never answers a Digest challenge) and is
// turned away at its ANNOUNCE, the first request it cannot do without.

#include "airplay/Raop/RaopSession.hpp"

#include "tests/airplay/Raop/BancShairport.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/PairShairport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace AuralinAirPlay;

namespace {

TEST(RaopSessionMotDePasseIntegration, UnMotDePasseDemandeArreteLOuvertureAuAnnounce) {
    AuralinTests::PairShairport::Options options;
    options.motDePasse = "secret";
    AuralinTests::PairShairport shairport(options);
    Tests::BancShairport banc;
    const auto session = banc.session(shairport.port());
    AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
        const auto echec = co_await AuralinTests::echecDe(session->ouvre(-20));
        EXPECT_EQ(echec, ErreurAirPlay::motDePasseRequis());
        const auto bilan = co_await session->bilan();
        EXPECT_EQ(bilan.etat, RaopEtat::erreur(ErreurAirPlay::motDePasseRequis()));
        // Every request is challenged; those the opening can do without are only noted.
        std::vector<std::string> noms;
        for (const auto& etape : bilan.etapes) {
            noms.push_back(etape.nom);
            if (etape.nom != "connexion") {
                EXPECT_EQ(etape.statut, 401) << etape.nom;
            }
        }
        const std::vector<std::string> attendus{"connexion", "GET /info", "POST /auth-setup", "OPTIONS",
                                                "ANNOUNCE (ALAC, sans clé)"};
        EXPECT_EQ(noms, attendus);
        EXPECT_EQ(bilan.etapes.back().erreur, ErreurAirPlay::motDePasseRequis());
        EXPECT_EQ(bilan.volumesDemandes, 0);
        const auto final = co_await session->ferme();
        EXPECT_EQ(final, RaopVolumeFinal::nonTouche());
    }());

    const auto journal = shairport.texteJournal();
    EXPECT_NE(journal.find("Digest realm=\"raop\""), std::string::npos);
    // Released without a word more: nothing was set up, so there is nothing to tear down.
    for (const char* methode : {"SETUP", "TEARDOWN"})
        EXPECT_EQ(journal.find("type \"" + std::string(methode) + "\""), std::string::npos) << methode;
}

} // namespace
