/*
 * Checks the encoder, which turns float audio into numbered, encrypted packets, and the decoder,
 * which opens them and gives back 16-bit samples. The encoder hands each packet to a receiver, and
 * an error returned by the receiver ends the call. Sequence numbers and nonce counters live in the
 * encoder and continue from one call to the next. The last test joins the two sides, passing the
 * encoder's key and ALAC configuration to the decoder.
 */
#include "airplay/Audio/AudioDecodeur.hpp"
#include "airplay/Audio/AudioEncodeur.hpp"
#include "tests/commun/LeveErreur.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace AuralinAirPlay;

namespace {

using AuralinTests::leve;

// A stereo signal that is not periodic over a block, in exact 16-bit steps.
std::vector<float> signal(std::size_t images) {
    // The index runs over interleaved samples, so left and right differ. i * i % 9973 repeats
    // after 9973 samples, far more than the 704 of a block, so swapped or repeated blocks would
    // show.
    std::vector<float> s(images * 2);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float>(std::lround(12000 * std::sin(0.0037 * static_cast<double>(i * i % 9973)))) /
               32768.0f;
    return s;
}

// Accepts every packet and keeps a copy; nullopt means no failure, so the encoder goes on.
struct Recu {
    std::vector<AudioPaquet> paquets;
    EchecAudio operator()(const AudioPaquet& p) {
        paquets.push_back(p);
        return std::nullopt;
    }
};

// Opens and decodes every packet, in order.
std::vector<std::int16_t> decode(AudioDecodeur& decodeur, const std::vector<AudioPaquet>& paquets) {
    // Decoding appends, so a single array gathers the whole stream.
    std::vector<std::int16_t> echantillons;
    for (const auto& p : paquets)
        decodeur.decode(decodeur.ouvre(p.donnee).audio, echantillons);
    return echantillons;
}

TEST(AudioDecodeur, PCMGrosBoutiste) {
    // The decode calls below get clear audio directly, so the key only has to be 32 bytes long.
    AudioDecodeur decodeur(AudioEncodage::pcm, Octets(32, 9));
    std::vector<std::int16_t> echantillons{7};
    EXPECT_THAT([&] { decodeur.decode(Octets(1407), echantillons); },
                leve(ErreurAirPlay::audio("audio PCM de 1407 octets, 1408 attendus")));
    // A refused payload leaves the array as it was, neither cleared nor partly extended.
    EXPECT_EQ(echantillons, std::vector<std::int16_t>{7});

    Octets premier(1408);
    premier[0] = 0x01;
    premier[1] = 0x02;
    premier[2] = 0xFF;
    premier[3] = 0xFE;
    Octets second(1408, 0);
    // The last byte is the low half of the last sample: 704 samples from the first payload plus
    // index 703 gives 1407.
    second[1407] = 0x05;
    echantillons.clear();
    decodeur.decode(premier, echantillons);
    decodeur.decode(second, echantillons);
    ASSERT_EQ(echantillons.size(), 1408u);
    EXPECT_EQ(echantillons[0], 258);
    EXPECT_EQ(echantillons[1], -2);
    EXPECT_EQ(echantillons[2], 0);
    EXPECT_EQ(echantillons[1407], 5);
}

// A long stream appended to one array reallocates it a logarithmic number of times, not once per payload.
TEST(AudioDecodeur, LeTableauCroitGeometriquement) {
    AudioDecodeur decodeur(AudioEncodage::pcm, Octets(32, 9));
    std::vector<std::int16_t> echantillons;
    int reallocations = 0;
    for (int paquet = 0; paquet < 1024; ++paquet) {
        const std::size_t capacite = echantillons.capacity();
        decodeur.decode(Octets(1408, 1), echantillons);
        reallocations += echantillons.capacity() != capacite;
    }
    EXPECT_EQ(echantillons.size(), 1024u * 704);
    // With doubling, going from 704 to 1024 * 704 samples takes 11 allocations, the first
    // included. Reserving the exact size for each payload would take about 1024.
    EXPECT_LE(reallocations, 12);
}

TEST(AudioDecodeur, CleDeMauvaiseTaille) {
    // The size is checked on construction, before any packet is opened.
    EXPECT_THAT([] { AudioDecodeur(AudioEncodage::pcm, Octets(31)); },
                leve(ErreurAirPlay::chiffrement("clé audio de 31 octets, 32 attendus")));
}

// Sequence numbers and nonce counters run on over every call; the marker is set on the first packet and on
// the first one after each emptying.
TEST(AudioEncodeur, NumerotationEtMarqueursSurTousLesAppels) {
    // Starting at 65534 makes the 16-bit sequence number wrap inside the test: 65534, 65535, 0, 1.
    AudioEncodeur encodeur(FormatEntree::stereo44k, AudioEncodage::pcm, 0xABCDEF01, 65534, 1000);
    Recu recu;
    const auto entree = signal(352 * 2);
    ASSERT_FALSE(encodeur.encode(entree.data(), 352 * 2, recu));
    ASSERT_FALSE(encodeur.encodeSilence(352, recu));
    // Three packets are out by now, two of signal and one of silence, so the packet at index 3 is
    // the first after the emptying and takes the new timestamp.
    encodeur.vide(50000);
    ASSERT_FALSE(encodeur.encode(entree.data(), 352, recu));
    ASSERT_FALSE(encodeur.encodeSilence(0, recu));
    ASSERT_FALSE(encodeur.termine(recu));

    ASSERT_GE(recu.paquets.size(), 4u);
    for (std::size_t i = 0; i < recu.paquets.size(); ++i) {
        SCOPED_TRACE(i);
        const AudioPaquet& p = recu.paquets[i];
        EXPECT_EQ(p.numeroSequence(), static_cast<std::uint16_t>(65534 + i));
        // The counter neither wraps with the sequence number nor restarts on emptying: a nonce
        // must not be used twice under the same key.
        EXPECT_EQ(p.compteurNonce, i);
        EXPECT_EQ(p.marqueur(), i == 0 || i == 3);
        EXPECT_EQ(p.enTete.ssrc, 0xABCDEF01u);
    }
    EXPECT_EQ(recu.paquets[3].horodatage(), 50000u);
    EXPECT_EQ(encodeur.paquetsProduits(), static_cast<std::int64_t>(recu.paquets.size()));
    EXPECT_EQ(encodeur.prochainCompteurNonce(), recu.paquets.size());
}

TEST(AudioEncodeur, UnRecepteurQuiEchoueArreteLAppelEtVideLeProducteur) {
    AudioEncodeur encodeur(FormatEntree::stereo44k, AudioEncodage::pcm, 1, 10, 0);
    std::vector<AudioPaquet> paquets;
    // The packet is stored before it is refused, so the count of 2 includes the refused one.
    auto refuseLeDeuxieme = [&](const AudioPaquet& p) -> EchecAudio {
        paquets.push_back(p);
        if (paquets.size() == 2) return ErreurAirPlay::reseau("envoi refusé");
        return std::nullopt;
    };
    const auto entree = signal(352 * 4);
    // Four blocks go in, but the call stops at the second and returns the receiver's own error.
    EXPECT_EQ(encodeur.encode(entree.data(), 352 * 4, refuseLeDeuxieme),
              ErreurAirPlay::reseau("envoi refusé"));
    ASSERT_EQ(paquets.size(), 2u);
    // The refused packet used its number and counter; the next one starts a new stream.
    Recu recu;
    ASSERT_FALSE(encodeur.encode(entree.data(), 352, recu));
    // Exactly one packet: the two blocks left over from the failed call do not come back.
    ASSERT_EQ(recu.paquets.size(), 1u);
    EXPECT_EQ(recu.paquets[0].numeroSequence(), 12);
    EXPECT_EQ(recu.paquets[0].compteurNonce, 2u);
    EXPECT_TRUE(recu.paquets[0].marqueur());
}

// PCM and ALAC carry the same samples: the decoder gives back, packet for packet, what the PCM stream holds.
TEST(AudioEncodeurDecodeur, AllerRetourPCMEtALAC) {
    const auto entree = signal(352 * 6);
    std::vector<std::vector<std::int16_t>> decodes;
    for (const AudioEncodage encodage : {AudioEncodage::pcm, AudioEncodage::alac}) {
        SCOPED_TRACE(Encodage::valeurBrute(encodage));
        AudioEncodeur encodeur(FormatEntree::stereo44k, encodage, 5, 0, 0);
        Recu recu;
        // Six whole blocks at the output rate leave nothing waiting, so no final call is needed
        // and no padding is added.
        ASSERT_FALSE(encodeur.encode(entree.data(), 352 * 6, recu));
        ASSERT_EQ(recu.paquets.size(), 6u);
        // In PCM there is no ALAC configuration to pass on, so the expected one fills the
        // argument.
        AudioDecodeur decodeur(encodage, encodeur.cle(),
                               encodeur.configurationALAC().value_or(AudioConfigurationALAC::attendue()));
        decodes.push_back(decode(decodeur, recu.paquets));
        ASSERT_EQ(decodes.back().size(), 6u * 704);
    }
    // ALAC is lossless, so the two streams must match exactly. The comparison with the input that
    // follows catches an error common to both.
    EXPECT_EQ(decodes[0], decodes[1]);
    for (std::size_t i = 0; i < decodes[0].size(); ++i)
        ASSERT_NEAR(decodes[0][i], entree[i] * 32768.0f, 1.0f) << i;
}

} // namespace
