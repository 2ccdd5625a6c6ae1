// The sealed audio stream played to the AirPlay 2 test receiver after a real stream SETUP: the receiver
// opens every packet with the key it was handed, in the layout real receivers decrypt (authenticated data:
// header bytes 4 to 11; nonce: the 8-byte trailer), and journals its header and payload; it also asks for
// packets again from its control port or from another host.

#include "EnceinteDeTest.hpp"

#include "airplay/Audio/AudioDecodeur.hpp"
#include "airplay/Audio/AudioProducteurBlocs.hpp"
#include "airplay/Session/SessionFluxAudio.hpp"
#include "tests/commun/Boucle.hpp"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;

namespace {

// The receiver journals the SSRC in decimal, so the tests compare against std::to_string of this
// value.
constexpr std::uint32_t ssrc = 0x0BADCAFE;

// The charge is 1408 bytes, which is 352 stereo frames of 16-bit samples (352 * 2 * 2), matching
// the step of 352 between timestamps. It repeats one byte, so a journaled payload tells which
// block it came from.
AudioBloc bloc(std::uint32_t horodatage, std::uint8_t motif, bool debutDeFlux = false) {
    return AudioBloc{.horodatage = horodatage, .charge = Octets(1408, motif), .debutDeFlux = debutDeFlux};
}

// One row per admitted block. Refused blocks get none, so a row's index is also its distance from
// the first sequence number and its nonce counter.
struct Attendu {
    std::uint32_t horodatage;
    bool marqueur;
    std::uint8_t motif;
};

TEST(SessionFluxAudioIntegration, LeRecepteurOuvreChaquePaquetAdmis) {
    asio::io_context io;
    RecepteurAirPlay2 recepteur;
    SessionFluxAudio flux(io.get_executor(), ssrc);
    SocketUDP controle(io.get_executor());
    // 512 below 2^32: minimum + 352 still fits, while minimum + 704 wraps to 192 and must still
    // count as later than the minimum.
    const std::uint32_t minimum = 0xFFFFFE00u;
    std::uint16_t premierNumero = 0;
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        auto session = co_await Essais::etablisSession(recepteur.port());
        // The SETUP hands over the stream's key and the control port, and brings back the
        // receiver's audio port, so the stream can be addressed only after it.
        co_await Essais::etablisFlux(session, flux.cle(), controle.portLocal());
        EXPECT_NE(session.portAudio, 0);
        flux.adresse(AdresseUDP("127.0.0.1", session.portAudio));
        // Read before anything is sent, since the journal's sequence numbers are checked as
        // offsets from this one.
        premierNumero = flux.prochainNumeroSequence();
        // The session's silence goes out before the stream opens; the engine's waits for it.
        EXPECT_TRUE(flux.envoie(bloc(minimum - 704, 1), true));
        EXPECT_FALSE(flux.envoie(bloc(minimum - 352, 2), false));
        flux.ouvre(minimum);
        // The stream is open now, but this timestamp is 352 behind the minimum, so the block is
        // still refused.
        EXPECT_FALSE(flux.envoie(bloc(minimum - 352, 3), false));
        for (std::uint32_t i = 0; i < 3; ++i) // the third one wraps past 2^32
            EXPECT_TRUE(flux.envoie(bloc(minimum + 352 * i, static_cast<std::uint8_t>(4 + i)), false));
        flux.suspend();
        // Refused because of the suspension alone: its timestamp follows the last admitted block.
        // With motifs 2 and 3 it makes the three ignored blocks counted at the end.
        EXPECT_FALSE(flux.envoie(bloc(minimum + 1056, 7), false));
        flux.reprend();
        EXPECT_TRUE(flux.envoie(bloc(5000, 8), false));
        EXPECT_TRUE(flux.envoie(bloc(5352, 9, true), false));
        co_return;
    }());

    // The marker is expected on the first packet sent, on the first one after the resume and on
    // the block that declares a stream start. The block at the minimum has none, because the
    // session's silence was already the first packet.
    const std::vector<Attendu> attendus{{minimum - 704, true, 1},  {minimum, false, 4},
                                        {minimum + 352, false, 5}, {minimum + 704, false, 6},
                                        {5000, true, 8},           {5352, true, 9}};
    const auto paquets = Essais::lignes(recepteur.arrete(), "audio");
    ASSERT_EQ(paquets.size(), attendus.size());
    for (std::size_t i = 0; i < attendus.size(); ++i) {
        SCOPED_TRACE(i);
        auto p = paquets[i];
        // The cast keeps the sum in 16 bits: from 65534, the third packet carries 0.
        EXPECT_EQ(p["seq"], std::to_string(static_cast<std::uint16_t>(premierNumero + i)));
        EXPECT_EQ(p["horodatage"], std::to_string(attendus[i].horodatage));
        EXPECT_EQ(p["marqueur"], attendus[i].marqueur ? "1" : "0");
        EXPECT_EQ(p["type"], "96");
        EXPECT_EQ(p["ssrc"], std::to_string(ssrc));
        // The nonce counter starts at zero whatever the first sequence number, and a refused block
        // uses up neither of them.
        EXPECT_EQ(p["compteur"], std::to_string(i));
        EXPECT_EQ(octetsDepuisHex(p["charge"]), Octets(1408, attendus[i].motif));
    }
    EXPECT_EQ(flux.compteurs().ignores, 3);
}

TEST(SessionFluxAudioIntegration, SeuleLEnceinteObtientUnRenvoi) {
    for (const auto& cas : Essais::demandesDeRenvoi) {
        SCOPED_TRACE(cas.options.size());
        asio::io_context io;
        RecepteurAirPlay2 recepteur(cas.options);
        SessionFluxAudio flux(io.get_executor(), ssrc);
        SocketUDP controle(io.get_executor());
        std::uint16_t premier = 0;
        AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
            auto session = co_await Essais::etablisSession(recepteur.port());
            co_await Essais::etablisFlux(session, flux.cle(), controle.portLocal());
            flux.adresse(AdresseUDP("127.0.0.1", session.portAudio));
            // With a minimum of 0, the timestamps 0, 352 and 704 are all admitted, so three
            // packets are there to be asked for.
            flux.ouvre(0);
            premier = flux.prochainNumeroSequence();
            for (std::uint32_t i = 0; i < 3; ++i)
                flux.envoie(bloc(352 * i, static_cast<std::uint8_t>(i)), false);
            // The request arrives on the control socket whose port was given in the SETUP. The
            // stream gets that same socket along with the datagram, and decides whether to answer.
            const auto demande = co_await controle.recois(5s);
            const auto bilan = flux.traite(demande, controle);
            EXPECT_EQ(bilan.has_value(), cas.servie);
            // Of the three packets sent, the request covers the first two. The cast avoids a
            // narrowing conversion in the braces, since the addition yields an int.
            const std::vector<std::uint16_t> renvoyes{premier, static_cast<std::uint16_t>(premier + 1)};
            // With no report the list is compared with itself and passes, so a refused request is
            // judged by the check just above and by the journal.
            EXPECT_EQ(bilan ? bilan->renvoyes : renvoyes, renvoyes);
        }());
        const auto journal = recepteur.arrete();
        const auto renvois = Essais::lignes(journal, "retransmis");
        // Fatal on a mismatch, so the loop below runs over the expected number of packets.
        ASSERT_EQ(renvois.size(), cas.servie ? 2u : 0u);
        for (std::size_t i = 0; i < renvois.size(); ++i) {
            auto r = renvois[i];
            EXPECT_EQ(r["seq"], std::to_string(static_cast<std::uint16_t>(premier + i)));
            // A packet sent again keeps its first nonce counter: 0 and 1 here, not 3 and 4 as
            // newly sealed packets would have.
            EXPECT_EQ(r["compteur"], std::to_string(i));
            EXPECT_EQ(octetsDepuisHex(r["charge"]), Octets(1408, static_cast<std::uint8_t>(i)));
        }
    }
}

// ALAC is opaque to the receiver: its payloads are decoded here, and must give back the PCM stream that the
// same input makes.
TEST(SessionFluxAudioIntegration, LesTramesALACJournaliseesRedonnentLeSignal) {
    asio::io_context io;
    RecepteurAirPlay2 recepteur;
    SessionFluxAudio flux(io.get_executor(), ssrc);
    SocketUDP controle(io.get_executor());
    const FormatEntree format{.frequence = 44100, .canaux = 2};
    // Both producers get the same format, the same 1000 and later the same samples, so the
    // encoding is the one difference between the two paths.
    AudioProducteurBlocs alac(format, AudioEncodage::alac, 1000);
    AudioProducteurBlocs pcm(format, AudioEncodage::pcm, 1000);
    // 2 channels of 352 * 20 frames make 14080 samples, a whole number of 352-frame blocks with no
    // partial one left at the end.
    std::vector<float> signal(2 * 352 * 20);
    // The modulo keeps the sine's argument under about 100 while the squared index makes the
    // signal vary unevenly. The factor 0.5 stays well inside full scale.
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.5f * static_cast<float>(std::sin(0.001 * static_cast<double>(i * i % 100'003)));

    std::vector<std::int16_t> attendu;
    // The reference is decoded straight from the PCM producer's blocks, without going through the
    // network.
    AudioDecodeur decodeurPCM(AudioEncodage::pcm, flux.cle());
    EXPECT_FALSE(pcm.encode(signal.data(), 352 * 20,
                            [&](const AudioBloc& b) { decodeurPCM.decode(b.charge, attendu); }));

    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        auto session = co_await Essais::etablisSession(recepteur.port());
        co_await Essais::etablisFlux(session, flux.cle(), controle.portLocal(), 2);
        flux.adresse(AdresseUDP("127.0.0.1", session.portAudio));
        flux.ouvre(1000);
        EXPECT_FALSE(
            alac.encode(signal.data(), 352 * 20, [&](const AudioBloc& b) { flux.envoie(b, false); }));
    }());

    std::vector<std::int16_t> decode;
    AudioDecodeur decodeurALAC(AudioEncodage::alac, flux.cle());
    for (auto p : Essais::lignes(recepteur.arrete(), "audio"))
        decodeurALAC.decode(*octetsDepuisHex(p["charge"]), decode);
    // Without this check, two empty vectors would compare equal and the test would pass with
    // nothing decoded.
    ASSERT_FALSE(attendu.empty());
    // ALAC is lossless, so the samples must match exactly, with no tolerance.
    EXPECT_EQ(decode, attendu);
}

} // namespace
