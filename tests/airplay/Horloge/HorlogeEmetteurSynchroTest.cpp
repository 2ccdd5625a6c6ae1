/*
 * Checks the synchronisation packets sent to a speaker: their bytes, the one-second cadence, and
 * what a start, a stop or a failed send does to it. The fixture's sender posts through a real UDP
 * socket to a local peer, while its timer runs on virtual time that moves only when a test calls
 * `avance`. Packets are then read back and compared with what the shared clock gives for the same
 * frame. The failure tests separate a closed socket, which ends the cadence, from a send that
 * fails on an open one, which does not.
 */
#include "airplay/Horloge/HorlogeEmetteurSynchro.hpp"

#include "tests/commun/PairUDP.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include "airplay/Commun/Journal.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using Auralin::Instant;
using testing::HasSubstr;

namespace {

// The layout is a 4-byte header, the timestamp playing, the 8-byte NTP time and the timestamp to
// send. A first packet differs from the following ones in its first byte alone, 0x90 against 0x80.
TEST(HorlogePaquetSynchro, SEncodeEn20OctetsGrosBoutistes) {
    const HorlogePaquetSynchro premier{true, 0x01020304, HorlogeNTP(0x1112131415161718), 0x21222324};
    EXPECT_EQ(premier.encode(), *octetsDepuisHex("90 D4 0007 01020304 1112131415161718 21222324"));
    const HorlogePaquetSynchro suivant{false, 0xFFFFFFFF, HorlogeNTP(0), 0x0001022D};
    EXPECT_EQ(suivant.encode(), *octetsDepuisHex("80 D4 0007 FFFFFFFF 0000000000000000 0001022D"));
}

// A deadline is the first whole number of seconds after the start that lies strictly later than
// now. Counting from the start rather than from the last tick keeps lateness from adding up: at
// 1200 ms the next one is 2 s, not 2200 ms.
TEST(HorlogeEmetteurSynchro, LesEcheancesRestentSurLaCadenceDuDemarrage) {
    const Instant t0{};
    const std::pair<Auralin::Duree, Auralin::Duree> cas[] = {
        {0ms, 1s},      // armed right after a tick: one period on
        {300ms, 1s},    // a late tick does not push the next one back
        {1s, 2s},       // a deadline that is due now has passed
        {1200ms, 2s},   // more than a period late: the next deadline of the cadence, no burst
        {3500ms, 4s},
    };
    for (const auto& [maintenant, attendue] : cas) {
        SCOPED_TRACE(maintenant.count());
        EXPECT_EQ(HorlogeEmetteurSynchro::echeanceSuivante(t0, t0 + maintenant), t0 + attendue);
    }
}

// The sender runs in virtual time: its one-second cadence is checked to the nanosecond without waiting.
struct HorlogeEmetteurSynchro_ : testing::Test {
    // Declared first because the socket and the sender below are built on its executor; members
    // are initialised in this order and destroyed in reverse. `enceinte` likewise comes before the
    // sender, which needs its port.
    AuralinTests::TempsVirtuel temps;
    std::shared_ptr<HorlogeCommune> horloge = std::make_shared<HorlogeCommune>(66150, 0x12345678);
    std::shared_ptr<SocketUDP> socket = std::make_shared<SocketUDP>(temps.executeur());
    AuralinTests::PairUDP enceinte;
    std::shared_ptr<HorlogeEmetteurSynchro> emetteur =
        HorlogeEmetteurSynchro::cree(temps.executeur(), socket, AdresseUDP("127.0.0.1", enceinte.port()), horloge);
    NiveauJournal niveauAvant = Journal::niveau();

    // The log level is global to the process, so a test that changes it would alter the following
    // ones. TearDown also runs after a failed ASSERT.
    void TearDown() override { Journal::regleNiveau(niveauAvant); }

    static std::string journalCapture() { return testing::internal::GetCapturedStderr(); }

    // A received packet is one the clock would have built: timestamp, latency and NTP time of one frame.
    void verifieCoherent(const Octets& recu) {
        // Guards the unchecked dereferences below, which read at offsets 4, 8 and 16. A failure
        // here leaves this helper only, and the calling test goes on.
        ASSERT_EQ(recu.size(), HorlogePaquetSynchro::taille);
        const auto joue = *lit<std::uint32_t>(recu, 4, OrdreOctets::grosBoutiste);
        EXPECT_EQ(*lit<std::uint64_t>(recu, 8, OrdreOctets::grosBoutiste), horloge->ntp(joue).brut);
        EXPECT_EQ(*lit<std::uint32_t>(recu, 16, OrdreOctets::grosBoutiste), joue + horloge->latence());
    }
};

TEST_F(HorlogeEmetteurSynchro_, UnPremierPaquetToutDeSuitePuisUnParSeconde) {
    testing::internal::CaptureStderr();
    const auto premier = emetteur->demarre();
    ASSERT_TRUE(premier);
    EXPECT_TRUE(premier->premier);
    EXPECT_TRUE(emetteur->estActif());

    const auto recu = enceinte.recois();
    ASSERT_TRUE(recu);
    EXPECT_EQ(*recu, premier->encode());
    verifieCoherent(*recu);

    // Each second to the nanosecond, one packet carrying exactly one more second of frames.
    std::uint32_t precedent = premier->rtpJoue;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Stopping 1 ms short of the deadline shows that nothing leaves early; the last
        // millisecond then releases the packet.
        temps.avance(999ms);
        EXPECT_EQ(enceinte.recoisArrive(), std::nullopt);
        temps.avance(1ms);
        const auto suivant = enceinte.recois();
        ASSERT_TRUE(suivant);
        EXPECT_EQ(Octets(suivant->begin(), suivant->begin() + 4), (Octets{0x80, 0xD4, 0x00, 0x07}));
        verifieCoherent(*suivant);
        const auto joue = *lit<std::uint32_t>(*suivant, 4, OrdreOctets::grosBoutiste);
        // The subtraction is unsigned, so it would hold across a timestamp wrap too.
        EXPECT_EQ(joue - precedent, 44100u);
        precedent = joue;
    }
    emetteur->arrete();
    EXPECT_FALSE(emetteur->estActif());
    const auto bilan = emetteur->bilan();
    // The packet sent by `demarre` plus the three from the loop.
    EXPECT_EQ(bilan.envoyes, 4);
    EXPECT_EQ(bilan.nonPartis + bilan.erreurs, 0);
    EXPECT_THAT(journalCapture(), HasSubstr("[synchro] vers 127.0.0.1:" + std::to_string(enceinte.port()) +
                                            " : premier paquet " + hexAbrege(premier->encode(), 32) + "\n"));
}

TEST_F(HorlogeEmetteurSynchro_, RedemarrerRenvoieUnPremierPaquet) {
    ASSERT_TRUE(emetteur->demarre());
    ASSERT_TRUE(emetteur->demarre());
    const std::uint8_t attendus[] = {0x90, 0x90, 0x80};
    for (const auto octet0 : attendus) {
        // Both starts have already sent their 0x90 packets. The 0x80 one comes from the timer, so
        // time must move before waiting for it.
        if (octet0 == 0x80) temps.avance(1s);
        const auto recu = enceinte.recois();
        ASSERT_TRUE(recu);
        EXPECT_EQ(recu->at(0), octet0);
    }
}

// With the socket closed, `demarre` gives no packet and arms nothing, yet the attempt counts as an
// error in the report and `dernier` stays empty.
TEST_F(HorlogeEmetteurSynchro_, UneSocketFermeeAvantLeDemarrageNeDemarreRien) {
    socket->ferme();
    testing::internal::CaptureStderr();
    EXPECT_EQ(emetteur->demarre(), std::nullopt);
    EXPECT_FALSE(emetteur->estActif());
    const auto bilan = emetteur->bilan();
    EXPECT_EQ(bilan.erreurs, 1);
    EXPECT_EQ(bilan.derniereErreur, ErreurAirPlay::connexionPerdue());
    EXPECT_EQ(bilan.dernier, std::nullopt);
    EXPECT_THAT(journalCapture(), HasSubstr("[synchro] vers 127.0.0.1:" + std::to_string(enceinte.port()) +
                                            " : socket de contrôle fermée : synchro non démarrée\n"));
}

TEST_F(HorlogeEmetteurSynchro_, UnEchecDEnvoiNArretePasLaCadence) {
    // An IPv6 speaker behind an IPv4 socket: every send fails, but the socket is not closed.
    const auto versIPv6 = HorlogeEmetteurSynchro::cree(temps.executeur(), socket, AdresseUDP("::1", 6002), horloge);
    testing::internal::CaptureStderr();
    EXPECT_EQ(versIPv6->demarre(), std::nullopt);
    temps.avance(1s);
    const std::string journal = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(versIPv6->estActif());
    // One failure from `demarre` and one from the tick a second later, which proves that the timer
    // was armed in spite of the first.
    EXPECT_EQ(versIPv6->bilan().erreurs, 2);
    EXPECT_THAT(journal, HasSubstr("[synchro] vers [::1]:6002 : premier paquet en échec (adresse [::1]:6002 d'une "
                                   "autre famille que la socket) ; le suivant, dans une seconde, sera un « premier »\n"));
    versIPv6->arrete();
}

TEST_F(HorlogeEmetteurSynchro_, UneSocketFermeeEnMarcheArreteLaCadence) {
    ASSERT_TRUE(emetteur->demarre());
    ASSERT_TRUE(enceinte.recois());
    testing::internal::CaptureStderr();
    socket->ferme();
    // The closure is noticed at the next tick, not when it happens: the sender still counts as
    // active at 999 ms and stops at 1 s, when its send fails.
    temps.avance(999ms);
    EXPECT_TRUE(emetteur->estActif());
    temps.avance(1ms);
    EXPECT_FALSE(emetteur->estActif());
    EXPECT_EQ(emetteur->bilan().erreurs, 1);
    EXPECT_THAT(journalCapture(), HasSubstr(" : socket de contrôle fermée, arrêt\n"));
}

TEST_F(HorlogeEmetteurSynchro_, LArretNeSeJournaliseQuUneFoisEtSeulementEnMarche) {
    Journal::regleNiveau(NiveauJournal::detaille);
    testing::internal::CaptureStderr();
    emetteur->arrete();
    ASSERT_TRUE(emetteur->demarre());
    emetteur->arrete();
    emetteur->arrete();
    // Nothing leaves after the first packet once stopped, although a tick was due within the second.
    ASSERT_TRUE(enceinte.recois());
    temps.avance(1500ms);
    EXPECT_EQ(enceinte.recoisArrive(), std::nullopt);
    const std::string journal = journalCapture();
    const std::string arret = " : arrêt\n";
    // Needed before the next check: without any match, `find` and `rfind` would both return npos
    // and compare equal. Together they prove a single line for three calls to `arrete`, one of
    // them before the start.
    EXPECT_NE(journal.find(arret), std::string::npos);
    EXPECT_EQ(journal.find(arret), journal.rfind(arret));
}

} // namespace
