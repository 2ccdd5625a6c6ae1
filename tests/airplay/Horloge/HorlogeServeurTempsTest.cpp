/*
 * Checks a UDP time server end to end: the bytes of its replies, the counters and per-host table
 * of its report, and what it writes to the log. Most tests go through a fixture that supplies the
 * server, its socket, its clock and a client: they start the server, exchange a request, then
 * compare the reply with bilan(). Two tests build the server themselves, one to give it an IPv6
 * socket, the other to run on virtual time and pass datagrams straight to repond(). Tests that
 * study the log begin the capture before the event of interest, since earlier records would be
 * missed.
 */
#include "airplay/Horloge/HorlogeServeurTemps.hpp"

#include "BancServeurTemps.hpp"
#include "RequeteTemps.hpp"

#include "tests/commun/TempsVirtuel.hpp"
#include "tests/commun/Verifications.hpp"

#include "airplay/Commun/Journal.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using Auralin::HorlogeContinue;
using testing::HasSubstr;
using testing::Not;

namespace {

constexpr auto be = OrdreOctets::grosBoutiste;

using AuralinTests::attends;
using AuralinTests::occurrences;
using Tests::requeteTemps;

using HorlogeServeurTemps_ = Tests::BancServeurTemps<HorlogeServeurTemps>;

TEST_F(HorlogeServeurTemps_, RepondOctetParOctetAvecLesTempsDeLHorloge) {
    serveur->demarre();
    // The clock is read on both sides of the exchange because no exact time can be expected of a
    // running clock. The two times in the reply can still be bounded: avant <= reception <=
    // emission <= apres.
    const HorlogeNTP avant = horloge->maintenant();
    const Octets demande = requeteTemps(0x80, 0xD2, 7, 0x1122334455667788);
    const Octets reponse = echange(demande, client);
    const HorlogeNTP apres = horloge->maintenant();

    ASSERT_EQ(reponse.size(), 32u);
    // This half of the reply is fully predictable: the request's first byte comes back, type 0xD2
    // becomes 0xD3, the sequence is 7, four bytes are zero, and the request's emission time is
    // copied to bytes 8 to 15.
    EXPECT_EQ(Octets(reponse.begin(), reponse.begin() + 16),
              (Octets{0x80, 0xD3, 0x00, 0x07, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
    // The size asserted above keeps both reads in range, at bytes 16 to 23 and 24 to 31, so the
    // results are dereferenced without a test.
    const HorlogeNTP reception(*lit<std::uint64_t>(reponse, 16, be));
    const HorlogeNTP emission(*lit<std::uint64_t>(reponse, 24, be));
    EXPECT_GE(reception.ecart(avant), 0ns);
    EXPECT_GE(emission.ecart(reception), 0ns);
    EXPECT_GE(apres.ecart(emission), 0ns);

    const auto bilan = serveur->bilan();
    EXPECT_EQ(bilan.requetes, 1);
    ASSERT_EQ(bilan.sources.count("127.0.0.1"), 1u);
    const auto& source = bilan.sources.at("127.0.0.1");
    EXPECT_EQ(source.requetes, 1);
    // With a single request, the first and last instants have to be the same one.
    EXPECT_EQ(source.premiere, source.derniere);
    EXPECT_EQ(source.derniereRequete, HorlogePaquetTemps::lecture(demande));
    EXPECT_EQ(source.derniereReponse, HorlogePaquetTemps::lecture(reponse));
    // The instant kept in the report and the reception time sent to the client must come from one
    // reading of the clock: converting the first gives exactly the second.
    EXPECT_EQ(reception, horloge->ntp(source.derniere));
}

// On a dual-stack socket an IPv4 speaker's requests come from "::ffff:a.b.c.d": they are the same host as
// the one the session knows by its IPv4 text.
TEST(HorlogeServeurTempsDoublePile, UneSourceIPv4VueEnIPv6EstSonHoteIPv4) {
    AuralinTests::BoucleAsio boucle;
    auto socket = std::make_shared<SocketUDP>(boucle.executeur(), 0, SocketUDP::Famille::ipv6);
    auto serveur = HorlogeServeurTemps::cree(boucle.executeur(), socket, std::make_shared<HorlogeCommune>());
    serveur->demarre();
    const AuralinTests::PairUDP client;
    client.envoie(requeteTemps(0x80, 0xD2, 7, 1), serveur->port());
    ASSERT_TRUE(client.recois());
    // The reply reaching the client does not prove that the loop has finished its work on the
    // request, so the loop is synchronised before the report is read.
    boucle.synchronise();
    const auto bilan = serveur->bilan();
    EXPECT_EQ(bilan.requetesDe("127.0.0.1"), 1);
    // Both spellings of the address must lead to the same count, while the table holds the entry
    // under the IPv4 text.
    EXPECT_EQ(bilan.requetesDe("::ffff:127.0.0.1"), 1);
    EXPECT_EQ(bilan.sources.count("127.0.0.1"), 1u);
    serveur->arrete();
}

TEST_F(HorlogeServeurTemps_, TouteRequeteDe32OctetsOuPlusEstServieEnSequence7) {
    serveur->demarre();
    // The first case has a type other than 0xD2 and sequence 0x1234 at the normal length; the
    // second is one byte too long. Both are answered with their own first byte, but with type 0xD3
    // and sequence 7 whatever they sent.
    const std::pair<Octets, std::uint8_t> cas[] = {
        {requeteTemps(0x23, 0x00, 0x1234, 1), 0x23},
        {requeteTemps(0x80, 0xD2, 7, 2, 33), 0x80},
    };
    for (const auto& [demande, octet0] : cas) {
        SCOPED_TRACE(hexAbrege(demande, 4));
        const auto reponse = HorlogePaquetTemps::lecture(echange(demande, client));
        EXPECT_EQ(reponse.octet0, octet0);
        EXPECT_EQ(reponse.type, 0xD3);
        EXPECT_EQ(reponse.sequence, 7);
        // As the sequence is 7 in both replies, the reference is what ties a reply to its request:
        // 1 for the first case, 2 for the second.
        EXPECT_EQ(reponse.reference, HorlogePaquetTemps::lecture(demande).emission);
    }
}

TEST_F(HorlogeServeurTemps_, UnDatagrammeTropCourtEstCompteEtJournaliseSansReponse) {
    serveur->demarre();
    testing::internal::CaptureStderr();
    client.envoie(Octets(31, 0x80), serveur->port());
    // Silence can only be shown by waiting, here 300 ms. The counter is then polled, since it
    // changes on the loop's side and not in this thread.
    EXPECT_EQ(client.recois(300ms), std::nullopt);
    EXPECT_TRUE(attends([&] { return serveur->bilan().ignorees == 1; }));
    EXPECT_THAT(journalCapture(), HasSubstr("[temps] datagramme de 127.0.0.1:" + std::to_string(client.port()) +
                                            " ignoré : 31 octets, 32 attendus\n"));
    // A datagram counts either as ignored or as a request, not as both.
    EXPECT_EQ(serveur->bilan().requetes, 0);
}

TEST_F(HorlogeServeurTemps_, DeuxPortsDUnMemeHotePartagentUneSource) {
    serveur->demarre();
    const AuralinTests::PairUDP autre;
    echange(requeteTemps(0x80, 0xD2, 7, 1), client);
    echange(requeteTemps(0x80, 0xD2, 7, 2), autre);
    const auto bilan = serveur->bilan();
    // The table is keyed by host without the port, so one request from each client adds up to 2 in
    // a single entry. A host that never asked reads as 0 instead of failing.
    EXPECT_EQ(bilan.sources.size(), 1u);
    EXPECT_EQ(bilan.requetesDe("127.0.0.1"), 2);
    EXPECT_EQ(bilan.requetesDe("127.0.0.9"), 0);
}

TEST_F(HorlogeServeurTemps_, DemarrerEtArreterDeuxFoisNeJournaliseQuUneFois) {
    Journal::regleNiveau(NiveauJournal::detaille);
    testing::internal::CaptureStderr();
    serveur->demarre();
    serveur->demarre();
    EXPECT_TRUE(serveur->estActif());
    serveur->arrete();
    serveur->arrete();
    EXPECT_FALSE(serveur->estActif());
    // The port is read after the stop, so port() has to go on giving the number the server
    // listened on.
    const std::string port = std::to_string(serveur->port());
    const std::string journal = journalCapture();
    EXPECT_EQ(occurrences(journal, "serveur de temps à l'écoute sur le port UDP " + port + "\n"), 1u);
    EXPECT_EQ(occurrences(journal, "serveur de temps arrêté (port " + port + ")\n"), 1u);
    // A stop that was asked for must not be reported as an interrupted read, the wording kept for
    // a socket that fails.
    EXPECT_THAT(journal, Not(HasSubstr("interrompue")));
}

TEST_F(HorlogeServeurTemps_, UneSocketFermeeArreteLaTacheAvecUnEnregistrementDErreur) {
    serveur->demarre();
    echange(requeteTemps(0x80, 0xD2, 7, 1), client); // the task is reading
    testing::internal::CaptureStderr();
    // No arrete() comes first, so the closure is a failure seen by the running task: it ends by
    // itself, and estActif() is polled because that end happens on the loop.
    socket->ferme();
    EXPECT_TRUE(attends([&] { return !serveur->estActif(); }));
    EXPECT_THAT(journalCapture(), HasSubstr("[temps] erreur : lecture du port " + std::to_string(socket->portLocal()) +
                                            " interrompue : " + ErreurAirPlay::connexionPerdue().description()));
}

// The group's own stop: the server is stopped, then its socket closed. Nothing failed, nothing is an error.
TEST_F(HorlogeServeurTemps_, UnArretPuisLaFermetureDeLaSocketNeJournalisentAucuneErreur) {
    serveur->demarre();
    echange(requeteTemps(0x80, 0xD2, 7, 1), client); // the task is reading
    testing::internal::CaptureStderr();
    serveur->arrete();
    socket->ferme();
    // What the loop still has to run, such as the end of the stopped task, must be over before the
    // log is read; otherwise a late error record would go unnoticed.
    boucle.synchronise();
    EXPECT_THAT(journalCapture(), Not(HasSubstr("erreur")));
}

TEST_F(HorlogeServeurTemps_, RedemarreApresArretSansPerdreLaNouvelleTache) {
    serveur->demarre();
    echange(requeteTemps(0x80, 0xD2, 7, 1), client);
    serveur->arrete();
    serveur->demarre();
    // The new task reads once the old one has let go of the socket; the old one's end leaves it registered.
    const auto reponse = HorlogePaquetTemps::lecture(echange(requeteTemps(0x80, 0xD2, 7, 2), client));
    // Reference 2 shows that the answer is for the second request. The count of 2 below also shows
    // that a restart keeps what the first run counted.
    EXPECT_EQ(reponse.reference, HorlogeNTP(2));
    EXPECT_TRUE(serveur->estActif());
    EXPECT_EQ(serveur->bilan().requetes, 2);
}

TEST_F(HorlogeServeurTemps_, UnFloodNeRemplitNiLeJournalNiLaTableDesSources) {
    serveur->demarre();
    testing::internal::CaptureStderr();
    const auto debut = HorlogeContinue::now();
    constexpr int flood = 200;
    for (int i = 0; i < flood; ++i) echange(requeteTemps(0x80, 0xD2, 7, static_cast<std::uint64_t>(i)), client);
    const auto duree = HorlogeContinue::now() - debut;
    // A new host is followed and its first request written, flood or not.
    const AuralinTests::PairUDP autre("127.0.0.2");
    echange(requeteTemps(0x80, 0xD2, 7, 1), autre);
    std::vector<std::unique_ptr<AuralinTests::PairUDP>> hotes;
    for (int i = 1; i <= 70; ++i) {
        hotes.push_back(std::make_unique<AuralinTests::PairUDP>("127.0.1." + std::to_string(i)));
        echange(requeteTemps(0x80, 0xD2, 7, 1), *hotes.back());
    }
    const std::string journal = journalCapture();

    // The port in the pattern selects the records of single requests: the summary of omitted
    // records names the host without a port and is not counted here.
    const auto enregistres = occurrences(journal, " de 127.0.0.1:" + std::to_string(client.port()) + " : ");
    // The limit follows the time measured, so a slow machine does not fail the test. A flood
    // lasting 2.5 intervals allows 2 + 1 = 3 records, the extra one being the first.
    const auto auPlus = static_cast<std::size_t>(duree / HorlogeServeurTemps::intervalleJournal) + 1;
    EXPECT_THAT(journal, HasSubstr("demande n°1 de 127.0.0.1:"));
    EXPECT_LE(enregistres, auPlus);
    EXPECT_LT(enregistres, static_cast<std::size_t>(flood));
    EXPECT_THAT(journal, HasSubstr("demande n°1 de 127.0.0.2:" + std::to_string(autre.port()) + " : 80 d2 0007"));

    const auto bilan = serveur->bilan();
    EXPECT_EQ(bilan.requetes, flood + 1 + 70);
    EXPECT_EQ(bilan.requetesDe("127.0.0.1"), flood);
    EXPECT_EQ(bilan.sources.size(), HorlogeSuiviSources::sourcesMax);
    EXPECT_EQ(bilan.horsSources, 2 + 70 - static_cast<int>(HorlogeSuiviSources::sourcesMax));
    EXPECT_THAT(journal, HasSubstr("demande (hôte non suivi, table pleine) de 127.0.1."));
}

// The end of a flood is said without waiting for another request: each host's count and the ignored
// datagrams' at the end of their interval, each in its own line.
TEST(HorlogeServeurTempsFinDeSalve, LeCompteDesEnregistrementsOmisVientALaFinDeLIntervalle) {
    AuralinTests::TempsVirtuel temps(AuralinTests::TempsVirtuel::Dehors::aucun);
    const AuralinTests::PairUDP client;
    auto socket = std::make_shared<SocketUDP>(temps.executeur());
    auto serveur = HorlogeServeurTemps::cree(temps.executeur(), socket, std::make_shared<HorlogeCommune>());
    const AdresseUDP de("127.0.0.1", client.port());
    testing::internal::CaptureStderr();
    // The server is never started: datagrams are handed over directly with a virtual arrival time,
    // so the interval starts at a known instant.
    for (std::uint64_t i = 1; i <= 5; ++i) serveur->repond({requeteTemps(0x80, 0xD2, 7, i), de, temps.maintenant()});
    for (int i = 0; i < 3; ++i) serveur->repond({Octets(31, 0x80), de, temps.maintenant()});
    // One millisecond before the interval ends, only the first request and the first short
    // datagram have been written, hence two lines.
    temps.avance(HorlogeServeurTemps::intervalleJournal - 1ms);
    const std::string pendant = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(pendant, "\n"), 2u) << pendant;

    testing::internal::CaptureStderr();
    // The last millisecond brings the two summaries. Of 5 requests and 3 short datagrams one each
    // was written, which leaves 4 and 2.
    temps.avance(1ms);
    const std::string fin = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(fin, "\n"), 2u) << fin;
    EXPECT_THAT(fin, HasSubstr("[temps] demandes de 127.0.0.1 : 4 précédente(s) non journalisée(s)\n"));
    EXPECT_THAT(fin, HasSubstr("[temps] datagrammes ignorés : 2 précédente(s) non journalisée(s)\n"));
    EXPECT_EQ(serveur->bilan().requetes, 5);
}

} // namespace
