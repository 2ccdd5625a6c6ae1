/*
 * Plays a known signal through a complete session to shairport-sync and compares what comes out
 * with what went in, sample for sample. One helper builds the clock, timing server and session,
 * runs them from opening to close, and returns the steps, states and report for the parameterised
 * test to check in both frame formats. The pause test drives its own session instead, to act
 * between two signals. In both, the report is read after the close, so that it covers the closing
 * steps too, and the receiver's output is examined once the loop has finished.
 */
#include "airplay/Raop/RaopSession.hpp"

#include "fondation/Sommeil.hpp"
#include "tests/airplay/Raop/BancShairport.hpp"
#include "tests/airplay/Raop/SignalShairport.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/PairShairport.hpp"

#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using Auralin::HorlogeContinue;

namespace {

using Tests::joue;
using Tests::signal;
using Tests::verifieBitABit;

// What is kept of a run after its session and loop are gone, so that the test can check it outside
// the coroutine.
struct Issue {
    std::vector<std::string> etapes;
    std::vector<RaopEtat::Cas> etats;
    RaopBilan bilan;
};

Issue joueAShairport(AuralinTests::PairShairport& shairport, RaopTrames trames) {
    Issue issue;
    // Declared before the server and session that use its executor, so it is destroyed after them.
    asio::io_context io;
    const auto horloge = std::make_shared<HorlogeCommune>();
    const auto serveur =
        HorlogeServeurTemps::cree(io.get_executor(), std::make_shared<SocketUDP>(io.get_executor()), horloge);
    // The timing server runs before the opening, because SETUP announces its port and the speaker
    // then sends it time requests.
    serveur->demarre();
    const auto session =
        RaopSession::cree(io.get_executor(), RaopCible{"shairport", "127.0.0.1", shairport.port()}, horloge,
                          serveur, RaopReglages(trames));
    // Taken before the opening, so that the first state received is the initial closed one.
    auto etats = session->etats();
    const auto echantillons = signal();
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        co_await session->ouvre();
        // The music starts where the opening let it: the clock's send timestamp of now, a little ahead.
        co_await joue(*session, echantillons, horloge->rtpAEnvoyer() + 4410);
        const auto final = co_await session->ferme();
        // No starting volume was given to ouvre(), so the close has nothing to give back.
        EXPECT_EQ(final, RaopVolumeFinal::nonTouche());
        auto bilan = co_await session->bilan();
        issue.bilan = std::move(bilan);
        for (const auto& etape : issue.bilan.etapes)
            issue.etapes.push_back(etape.nom);
        // The first state is already fermee, so the size test keeps the loop from ending there; it
        // stops at the next fermee, the one that follows playback.
        for (;;) {
            auto etat = co_await etats.prochain();
            issue.etats.push_back(etat->cas());
            if (etat->cas() == RaopEtat::Cas::fermee && issue.etats.size() > 1) break;
        }
    }());
    // Lets the cancelled tasks (control reader, keep-alive, timing server) see their end.
    serveur->arrete();
    // Closed before the last run: a receive still pending on the socket would count as work and
    // could keep run() from returning.
    serveur->socket()->ferme();
    // A context left stopped by the earlier run would make run() return at once, without calling
    // the remaining handlers, unless it is restarted.
    io.restart();
    io.run();
    return issue;
}

class RaopSessionIntegration : public ::testing::TestWithParam<RaopTrames> {};

TEST_P(RaopSessionIntegration, OuvreJoueBitABitEtFermeAvecShairportSync) {
    AuralinTests::PairShairport shairport(true);
    const auto issue = joueAShairport(shairport, GetParam());

    // The whole list is compared, so a step that is missing, added or out of place fails the test.
    const std::vector<std::string> etapes{"connexion",
                                          "GET /info",
                                          "POST /auth-setup",
                                          "OPTIONS",
                                          "ANNOUNCE (ALAC, sans clé)",
                                          "SETUP",
                                          "RECORD",
                                          "SET_PARAMETER progress (après RECORD)",
                                          "GET_PARAMETER volume (origine)",
                                          "FLUSH (fin)",
                                          "TEARDOWN"};
    EXPECT_EQ(issue.etapes, etapes);
    // shairport-sync 3.3.8 has no device information and refuses the auth-setup: neither stops the opening, and
    // its volume is read by GET_PARAMETER instead.
    EXPECT_FALSE(issue.bilan.etapes.at(1).reussie());
    // Index 3 is OPTIONS, the first step after the two that shairport-sync may refuse, at indices
    // 1 and 2.
    for (std::size_t i = 3; i < issue.bilan.etapes.size(); ++i)
        EXPECT_TRUE(issue.bilan.etapes[i].reussie()) << issue.bilan.etapes[i].nom;
    EXPECT_TRUE(issue.bilan.teardownAcquitte);
    EXPECT_EQ(issue.bilan.sourceVolumeOrigine, RaopSourceVolume::parametre);
    EXPECT_TRUE(issue.bilan.volumeOrigineDecibels.has_value());
    EXPECT_TRUE(issue.bilan.sessionRTSP.has_value());
    EXPECT_TRUE(issue.bilan.portAudio.has_value());
    EXPECT_TRUE(issue.bilan.portControleEnceinte.has_value());
    EXPECT_GT(issue.bilan.demandesDeTemps, 0);
    EXPECT_EQ(issue.bilan.audio.ignores, 0);
    EXPECT_EQ(issue.etats.front(), RaopEtat::Cas::fermee);
    EXPECT_EQ(issue.etats.back(), RaopEtat::Cas::fermee);
    // Playback must show up between the two closed states; the other states passed through are
    // left free.
    EXPECT_NE(std::find(issue.etats.begin(), issue.etats.end(), RaopEtat::Cas::lecture), issue.etats.end());

    // The receiver's own log confirms that the requests reached it, independently of the session's
    // report.
    const auto journal = shairport.texteJournal();
    for (const char* methode : {"ANNOUNCE", "SETUP", "RECORD", "SET_PARAMETER", "FLUSH", "TEARDOWN"})
        EXPECT_NE(journal.find(methode), std::string::npos) << methode;
    // The signal is generated again here, so signal() must return the same samples on each call
    // with the same argument.
    verifieBitABit(shairport.echantillonsJoues(), signal());
}

INSTANTIATE_TEST_SUITE_P(Trames, RaopSessionIntegration,
                         ::testing::Values(RaopTrames::compressees, RaopTrames::brutes));

// One signal, a pause (FLUSH), a resume from the clock's present and a second signal: the receiver plays
// both, each sample for sample, the second one after the first.
TEST(RaopSessionPauseIntegration, PauseEtRepriseJouentBitABitAvecShairportSync) {
    AuralinTests::PairShairport shairport(true);
    Tests::BancShairport banc;
    const auto session = banc.session(shairport.port(), RaopReglages(RaopTrames::brutes));
    const auto& horloge = banc.horloge;
    // Different arguments give two signals that can be told apart in a single output, which the
    // order check at the end depends on.
    const auto avant = signal(12345);
    const auto apres = signal(67890);
    std::vector<std::string> etapes;
    AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
        co_await session->ouvre();
        co_await joue(*session, avant, horloge->rtpAEnvoyer() + 4410);
        // The FLUSH drops what the receiver still holds: the first signal's tail is played out first.
        co_await Auralin::dors(1s);
        co_await session->pause();
        const auto enPause = co_await session->etat();
        EXPECT_EQ(enPause, RaopEtat::pause());
        co_await Auralin::dors(1s);
        co_await session->reprend();
        const auto repris = co_await session->etat();
        EXPECT_EQ(repris, RaopEtat::lecture());
        // The start is computed afresh, 4410 frames or 0.1 s ahead of the clock: the clock moved
        // on during the pause, and timestamps continuing the first signal would already be past.
        co_await joue(*session, apres, horloge->rtpAEnvoyer() + 4410);
        co_await session->ferme();
        const auto bilan = co_await session->bilan();
        for (const auto& etape : bilan.etapes) {
            etapes.push_back(etape.nom);
            // Only the two steps that shairport-sync may refuse are allowed to fail.
            EXPECT_TRUE(etape.reussie() || etape.nom == "GET /info" || etape.nom == "POST /auth-setup") << etape.nom;
        }
        EXPECT_EQ(bilan.audio.ignores, 0);
    }());

    EXPECT_NE(std::find(etapes.begin(), etapes.end(), "FLUSH (pause)"), etapes.end());
    const auto sortie = shairport.echantillonsJoues();
    verifieBitABit(sortie, avant);
    verifieBitABit(sortie, apres);
    // Looks for 256 values taken 88200 values into the second signal, which is one second of
    // interleaved stereo at 44100 Hz.
    const auto debutApres = std::search(sortie.begin(), sortie.end(), apres.begin() + 2 * 44100,
                                        apres.begin() + 2 * 44100 + 256);
    // The last 256 values of the first signal must come before that excerpt. If they are not
    // found, search returns end(), which is below no position, and the comparison fails.
    const auto finAvant = std::search(sortie.begin(), sortie.end(), avant.end() - 256, avant.end());
    EXPECT_LT(finAvant, debutApres) << "le second signal doit suivre le premier";
}

} // namespace
