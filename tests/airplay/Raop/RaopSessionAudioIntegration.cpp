// What shairport-sync plays of a session's audio, sample for sample: after the session's own silence primer
// or without it, and when the network loses some of the audio packets and the speaker asks for them again.

#include "airplay/Raop/RaopSession.hpp"

#include "tests/airplay/Raop/BancShairport.hpp"
#include "tests/airplay/Raop/PerteUDP.hpp"
#include "tests/airplay/Raop/SignalShairport.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/PairShairport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace AuralinAirPlay;
using namespace AuralinAirPlay::Tests;

namespace {

std::vector<std::string> nomsEtapes(const RaopBilan& bilan) {
    std::vector<std::string> noms;
    for (const auto& etape : bilan.etapes)
        noms.push_back(etape.nom);
    return noms;
}

struct CasAmorce {
    const char* nom;
    bool amorce;
    bool jonctionContigue;
};

class RaopSessionAmorceIntegration : public ::testing::TestWithParam<CasAmorce> {};

// The starting volume set right after SETUP, then the primer or none; the music follows where the session
// says its transmission goes on, or after a jump when it does not say.
TEST_P(RaopSessionAmorceIntegration, LaMusiqueSuitBitABit) {
    const auto& c = GetParam();
    AuralinTests::PairShairport shairport(true);
    BancShairport banc;
    auto reglages = RaopReglages::nousAvecTemoin({RaopEcartTemoin::volume});
    reglages.amorce = c.amorce;
    reglages.jonctionContigue = c.jonctionContigue;
    const auto session = banc.session(shairport.port(), reglages);
    const auto echantillons = Tests::signal();
    AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
        co_await session->ouvre(0.0);
        const auto contigu = co_await session->departContigu();
        EXPECT_EQ(contigu.has_value(), !c.amorce || c.jonctionContigue);
        co_await joue(*session, echantillons, contigu.value_or(banc.horloge->rtpAEnvoyer() + 4410));
        // The volume stays: giving it back would be one more silence.
        co_await session->ferme(false);
        const auto bilan = co_await session->bilan();
        const auto etapes = nomsEtapes(bilan);
        EXPECT_EQ(std::ranges::count(etapes, "amorce de silence"), c.amorce ? 1 : 0);
        // Beyond the nine packets of the stream's lead-in.
        EXPECT_EQ(bilan.audio.silences > 9, c.amorce);
        EXPECT_EQ(bilan.audio.ignores, 0);
    }());
    verifieBitABit(shairport.echantillonsJoues(), echantillons);
}

INSTANTIATE_TEST_SUITE_P(Amorce, RaopSessionAmorceIntegration,
                         ::testing::Values(CasAmorce{"sans", false, false}, CasAmorce{"avec", true, false},
                                           CasAmorce{"avecJonction", true, true}),
                         [](const auto& info) { return std::string(info.param.nom); });

// One audio packet in twenty lost on its way: shairport-sync asks for them again on the control port, the
// session sends them from what it keeps, and nothing of the signal is missing. (A packet lost in the last
// moments before the close may never be asked for: the FLUSH tells the receiver to drop what it waits for.)
TEST(RaopSessionPertesIntegration, PaquetsPerdusRedemandesEtRejouesBitABit) {
    AuralinTests::PairShairport shairport(true);
    BancShairport banc;
    const auto session = banc.session(shairport.port());
    const auto echantillons = Tests::signal();
    long long perdus = 0;
    AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
        co_await session->ouvre();
        auto bilan = co_await session->bilan();
        PerteUDP perte(shairport.valeur("NETNS"), bilan.portAudio.value_or(0), 20);
        co_await joue(*session, echantillons, banc.horloge->rtpAEnvoyer() + 4410);
        perdus = perte.perdus();
        co_await session->ferme();
        bilan = co_await session->bilan();
        EXPECT_GT(bilan.controle.demandes, 0);
        EXPECT_GT(bilan.controle.paquetsRenvoyes, 0);
        EXPECT_EQ(bilan.controle.paquetsAbsents, 0);
        EXPECT_EQ(bilan.controle.inconnus, 0);
    }());
    EXPECT_GE(perdus, 20);
    verifieBitABit(shairport.echantillonsJoues(), echantillons);
}

} // namespace
