/*
 * Sends blocks through an audio stream to a UDP socket on the loopback address and compares what
 * arrives with what the stream says it did. The usual path is flux() to build the stream,
 * ouvreAuGroupe() to let the group's blocks through, envoie() to send, then recu(), compteurs()
 * and tampon() to check. The second argument of envoie() marks a block of the session itself,
 * which needs a destination but no opening; a group block needs both. The two kinds share one run
 * of sequence numbers, so tests read the first number from the stream instead of assuming it.
 */
#include "airplay/Raop/RaopFluxAudio.hpp"

#include "tests/commun/BoucleAsio.hpp"
#include "tests/commun/PairUDP.hpp"
#include "tests/commun/Verifications.hpp"

#include "airplay/Audio/AudioEnTeteRTP.hpp"
#include "airplay/Raop/RaopTrameALAC.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using testing::HasSubstr;

namespace {

constexpr std::uint32_t ssrc = 0x11223344;

// The default payload is five bytes, so a packet is 12 + 5 = 17 bytes; the byte count of the test
// with several threads rests on that size.
AudioBloc bloc(std::uint32_t horodatage, Octets charge = {0x20, 0x00, 0x00, 0x04, 0xAB}) {
    return {.horodatage = horodatage, .charge = std::move(charge), .debutDeFlux = false};
}

using AuralinTests::occurrences;

// A stream runs on the executor of boucle and must not outlive it. The tests hold it in a local
// variable, which goes at the end of the test body, before the fixture.
struct RaopFluxAudio_ : testing::Test {
    AuralinTests::BoucleAsio boucle;
    AuralinTests::PairUDP enceinte;

    std::unique_ptr<RaopFluxAudio> flux(RaopTrames trames = RaopTrames::compressees, bool destination = true) {
        auto f = std::make_unique<RaopFluxAudio>(boucle.executeur(), ssrc, trames);
        if (destination) f->regleDestination(AdresseUDP("127.0.0.1", enceinte.port()));
        return f;
    }
    // The next packet the speaker receives: its header and its frame.
    std::pair<AudioEnTeteRTP, Octets> recu() {
        // value() throws when the socket gave nothing, so a missing packet fails the test here
        // instead of passing for an empty one.
        const auto paquet = enceinte.recois().value();
        return {AudioEnTeteRTP::lisant(paquet), Octets(paquet.begin() + 12, paquet.end())};
    }
};

TEST_F(RaopFluxAudio_, SansDestinationOuFermeAuGroupeRienNePart) {
    const auto f = flux(RaopTrames::compressees, false);
    EXPECT_EQ(f->tampon(), nullptr);
    EXPECT_FALSE(f->envoie(bloc(0), false, false));
    EXPECT_FALSE(f->envoie(bloc(0), true, false));
    // Opening to the group does not stand in for a destination: this is the third refusal, after
    // one group block and one session block.
    f->ouvreAuGroupe(false, 0);
    EXPECT_FALSE(f->envoie(bloc(0), false, false));
    EXPECT_EQ(f->compteurs().ignores, 3);

    // With a destination, the group's blocks still wait for the opening, without using a sequence number;
    // the session's own silence goes out.
    const auto g = flux();
    const auto numero = g->prochainNumeroSequence();
    EXPECT_FALSE(g->envoie(bloc(0), false, false));
    EXPECT_EQ(g->prochainNumeroSequence(), numero);
    // The third argument asks for the marker bit. The refused block took no number, so this packet
    // carries the one read before it.
    EXPECT_TRUE(g->envoie(bloc(352), true, true));
    const auto [entete, trame] = recu();
    EXPECT_EQ(entete, (AudioEnTeteRTP{.marqueur = true, .numeroSequence = numero, .horodatage = 352, .ssrc = ssrc}));
    const auto c = g->compteurs();
    EXPECT_EQ(c.ignores, 1);
    EXPECT_EQ(c.envoyes, 1);
    EXPECT_EQ(c.silences, 1);
    EXPECT_EQ(c.marques, 1);
    // Silence is neither the group's bytes nor its sending times.
    EXPECT_EQ(c.octets, 0);
    EXPECT_EQ(c.premierEnvoi, std::nullopt);
}

TEST_F(RaopFluxAudio_, PaquetsDuGroupeEnTeteMarqueurEtTampon) {
    const auto f = flux();
    // The marker is asked for at the opening and goes on the first group packet only; 1000 is the
    // lowest timestamp let through, which the first block meets exactly.
    f->ouvreAuGroupe(true, 1000);
    const auto premier = f->prochainNumeroSequence();
    const Octets charge{0x20, 0x00, 0x00, 0x04, 0x01, 0x02};
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_TRUE(f->envoie(bloc(1000 + 352 * i, charge), false, false));

    for (std::uint16_t i = 0; i < 3; ++i) {
        const auto [entete, trame] = recu();
        EXPECT_EQ(entete, (AudioEnTeteRTP{.marqueur = i == 0,
                                          .numeroSequence = static_cast<std::uint16_t>(premier + i),
                                          .horodatage = 1000 + 352u * i,
                                          .ssrc = ssrc}));
        EXPECT_EQ(trame, charge);
        // Kept for retransmission exactly as sent.
        Octets paquet;
        entete.ajoute(paquet);
        paquet.insert(paquet.end(), charge.begin(), charge.end());
        EXPECT_EQ(f->tampon()->paquet(entete.numeroSequence), paquet);
    }
    const auto c = f->compteurs();
    EXPECT_EQ(c.envoyes, 3);
    EXPECT_EQ(c.marques, 1);
    // The header counts as well: three packets of 12 + 6 bytes make 54.
    EXPECT_EQ(c.octets, 3 * (12 + 6));
    EXPECT_TRUE(c.premierEnvoi && c.dernierEnvoi && *c.premierEnvoi <= *c.dernierEnvoi);
    EXPECT_EQ(f->tampon()->hoteServi(), "127.0.0.1");

    // Closing returns where the group's stream stopped: the number the next packet would take, and
    // the timestamp of the last block sent, 1000 + 2 * 352 = 1704, not the one that would follow
    // it.
    const auto position = f->fermeAuGroupe();
    EXPECT_EQ(position.prochainNumeroSequence, static_cast<std::uint16_t>(premier + 3));
    EXPECT_EQ(position.dernierHorodatage, 1000u + 704u);
    EXPECT_FALSE(f->envoie(bloc(2056), false, false));
    EXPECT_EQ(f->compteurs().ignores, 1);
}

TEST_F(RaopFluxAudio_, LeNumeroDeSequencePasseDe65535A0) {
    const auto f = flux();
    // Session blocks until the number before the wrap; the speaker does not read them.
    while (f->prochainNumeroSequence() != 65535) f->envoie(bloc(0), true, false);
    AuralinTests::PairUDP lecteur;
    // Changing the destination keeps the numbering going, so the new reader's first packet is
    // 65535 and its second is 0.
    f->regleDestination(AdresseUDP("127.0.0.1", lecteur.port()));
    f->envoie(bloc(1), true, false);
    f->envoie(bloc(2), true, false);
    EXPECT_EQ(AudioEnTeteRTP::lisant(lecteur.recois().value()).numeroSequence, 65535);
    EXPECT_EQ(AudioEnTeteRTP::lisant(lecteur.recois().value()).numeroSequence, 0);
    EXPECT_EQ(f->prochainNumeroSequence(), 1);
}

TEST_F(RaopFluxAudio_, HorodatageMinimalEnOrdreCirculaire) {
    const auto f = flux();
    constexpr std::uint32_t t = 50000;
    f->ouvreAuGroupe(false, t);
    // 49648 is one block below the minimum of 50000 and is refused; 50000 reaches the minimum and
    // lifts it, after which the same 49648 goes out.
    EXPECT_FALSE(f->envoie(bloc(t - 352), false, false));
    EXPECT_TRUE(f->envoie(bloc(t), false, false));
    // The minimum is gone once reached.
    EXPECT_TRUE(f->envoie(bloc(t - 352), false, false));
    EXPECT_EQ(f->compteurs().ignores, 1);

    // 200 frames below 2^32, a timestamp of 100 lies after it.
    f->ouvreAuGroupe(false, 0xFFFFFFFFu - 199);
    EXPECT_FALSE(f->envoie(bloc(0xFFFFFFFFu - 552), false, false));
    EXPECT_TRUE(f->envoie(bloc(100), false, false));
    // Session blocks never look at the minimum.
    f->ouvreAuGroupe(false, t);
    EXPECT_TRUE(f->envoie(bloc(0), true, false));
    EXPECT_EQ(f->compteurs().ignores, 2);
}

TEST_F(RaopFluxAudio_, TramesBrutes) {
    const auto f = flux(RaopTrames::brutes);
    f->ouvreAuGroupe(false, 0);
    testing::internal::CaptureStderr();
    // Both blocks are refused and counted, but the message is written once, so a source that keeps
    // sending the wrong size does not fill the log.
    EXPECT_FALSE(f->envoie(bloc(0, Octets(1000, 1)), false, false));
    EXPECT_FALSE(f->envoie(bloc(0, Octets(1000, 1)), false, false));
    EXPECT_EQ(occurrences(testing::internal::GetCapturedStderr(),
                          "[raop] bloc de 1000 octets : PCM de 1408 octets attendu pour des trames brutes\n"),
              1u);

    Octets pcm(1408);
    // As 7 is odd, any 256 consecutive bytes all differ, so a shifted or swapped byte shows in the
    // comparison.
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::uint8_t>(i * 7);
    EXPECT_TRUE(f->envoie(bloc(0, pcm), false, false));
    const auto [entete, trame] = recu();
    EXPECT_EQ(trame, RaopTrameALAC::nonCompressee(pcm));
    const auto c = f->compteurs();
    EXPECT_EQ(c.blocsRefuses, 2);
    EXPECT_EQ(c.envoyes, 1);
    // 12 bytes of header and 1412 of frame: the uncompressed form adds 4 bytes to the 1408 of PCM.
    EXPECT_EQ(c.octets, 1424);
}

TEST_F(RaopFluxAudio_, UnEnvoiEnEchecEstCompteStockeEtJournaliseUneFois) {
    const auto f = flux();
    // An IPv6 destination for an IPv4 socket: every send fails.
    f->regleDestination(AdresseUDP("::1", enceinte.port()));
    f->ouvreAuGroupe(false, 0);
    const auto numero = f->prochainNumeroSequence();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(f->envoie(bloc(0), false, false));
    EXPECT_FALSE(f->envoie(bloc(352), false, false));
    const auto journal = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(journal, "[raop] envoi d'un paquet en échec : "), 1u) << journal;
    const auto c = f->compteurs();
    EXPECT_EQ(c.erreursEnvoi, 2);
    EXPECT_EQ(c.derniereErreur.value().cas(), ErreurAirPlay::Cas::reseau);
    EXPECT_EQ(c.envoyes, 0);
    // Unlike a refused block, a packet that fails to leave has used its number and stays in the
    // buffer. The count of numbers therefore runs ahead of envoyes, which is still 0.
    EXPECT_EQ(f->prochainNumeroSequence(), static_cast<std::uint16_t>(numero + 2));
    EXPECT_TRUE(f->tampon()->paquet(numero).has_value());
}

TEST_F(RaopFluxAudio_, LEcartMaxNeCompteQueLesEnvoisDUneMemeOuverture) {
    const auto f = flux();
    f->ouvreAuGroupe(false, 0);
    EXPECT_TRUE(f->envoie(bloc(0), false, false));
    f->fermeAuGroupe();
    std::this_thread::sleep_for(20ms);
    // Reopening clears the last sending time. If it were kept, the pause of 20 ms would count as a
    // gap between packets; with a single send since the opening, the largest gap is 0.
    f->ouvreAuGroupe(false, 352);
    EXPECT_EQ(f->compteurs().dernierEnvoi, std::nullopt);
    EXPECT_TRUE(f->envoie(bloc(352), false, false));
    EXPECT_EQ(f->compteurs().ecartMax, 0ns);
}

TEST_F(RaopFluxAudio_, PlusieursFilsEnvoientEnMemeTemps) {
    const auto f = flux();
    f->ouvreAuGroupe(false, 0);
    const auto premier = f->prochainNumeroSequence();
    constexpr int fils = 4;
    constexpr int parFil = 40; // within the default receive buffer of the speaker's socket
    std::vector<std::thread> emetteurs;
    // Threads with an even n send session blocks, the others group blocks. n is captured by copy
    // because the loop changes it while the threads run; the stream is shared by reference, and
    // the joins below keep it alive long enough.
    for (int n = 0; n < fils; ++n)
        emetteurs.emplace_back([&, n] {
            for (int i = 0; i < parFil; ++i) f->envoie(bloc(static_cast<std::uint32_t>(i)), n % 2 == 0, false);
        });
    for (auto& e : emetteurs) e.join();

    // Numbers are taken in sending order: the speaker sees them consecutive, none twice.
    std::set<std::uint16_t> vus;
    for (int i = 0; i < fils * parFil; ++i) {
        const auto [entete, trame] = recu();
        // The cast lets the expected number wrap when the first one is close to 65535.
        EXPECT_EQ(entete.numeroSequence, static_cast<std::uint16_t>(premier + i));
        vus.insert(entete.numeroSequence);
    }
    EXPECT_EQ(vus.size(), static_cast<std::size_t>(fils * parFil));
    const auto c = f->compteurs();
    EXPECT_EQ(c.envoyes, fils * parFil);
    EXPECT_EQ(c.silences, fils * parFil / 2);
    // Only the group's half counts as bytes: 80 packets of 17 bytes make 1360.
    EXPECT_EQ(c.octets, fils * parFil / 2 * (12 + 5));
}

} // namespace
