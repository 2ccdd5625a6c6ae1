/*
 * Seals audio packets and opens them again with the project's own classes, checking the byte
 * layout, the numbering and the refusals. An AudioChiffreurPaquets draws its own key and takes a
 * ready header, while an AudioScelleur builds the header itself from a block and its running
 * sequence number. In both cases the opener is made from the sealer's key and needs nothing else
 * but the packet, which carries its nonce counter. The two `scelle` helpers turn a returned error
 * into a test failure, whereas the opener reports errors by throwing, which the tests match with
 * `leve`.
 */
#include "airplay/Audio/AudioChiffreurPaquets.hpp"
#include "airplay/Audio/AudioDechiffreurPaquets.hpp"
#include "airplay/Audio/AudioScelleur.hpp"
#include "tests/commun/LeveErreur.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace AuralinAirPlay;

namespace {

using AuralinTests::leve;

Octets motif(std::size_t n) {
    Octets o(n);
    for (std::size_t i = 0; i < n; ++i)
        o[i] = static_cast<std::uint8_t>(i * 13 + 1);
    return o;
}

AudioBloc bloc(std::uint32_t horodatage, bool debut, Octets charge = motif(1408)) {
    return AudioBloc{.horodatage = horodatage, .charge = std::move(charge), .debutDeFlux = debut};
}

// Sealing reports failure through an optional-like result, where empty means success. The message
// is streamed only when the expectation fails, so `echec` is not dereferenced on success.
Octets scelle(AudioChiffreurPaquets& chiffreur, const AudioEnTeteRTP& enTete, OctetsVue audio) {
    Octets paquet;
    const auto echec = chiffreur.scelle(enTete, audio, paquet);
    EXPECT_FALSE(echec) << echec->texte();
    return paquet;
}

AudioPaquet scelle(AudioScelleur& scelleur, const AudioBloc& bloc) {
    AudioPaquet paquet;
    const auto echec = scelleur.scelle(bloc, paquet);
    EXPECT_FALSE(echec) << echec->texte();
    return paquet;
}

TEST(AudioChiffreurPaquets, FormeDuPaquetEtOuverture) {
    AudioChiffreurPaquets chiffreur;
    const AudioDechiffreurPaquets ouvreur(chiffreur.cle());
    const AudioEnTeteRTP enTete{
        .marqueur = true, .numeroSequence = 0x1234, .horodatage = 0x89ABCDEF, .ssrc = 0x01020304};
    for (std::size_t taille : {0u, 1u, 1408u}) {
        SCOPED_TRACE(taille);
        // Read before sealing, because sealing moves the counter on by one.
        const std::uint64_t compteur = chiffreur.compteur();
        const Octets audio = motif(taille);
        const Octets paquet = scelle(chiffreur, enTete, audio);
        // 36 bytes surround the audio: 12 of header, 16 of tag and 8 of counter. With 1408 bytes
        // of audio the packet has 1444, and its counter starts at 1408 + 28 = 1436.
        ASSERT_EQ(paquet.size(), taille + 36);
        // Header fields are big-endian, unlike the trailing counter. The marker is the top bit of
        // the second byte, which turns 0x60 into 0xE0.
        EXPECT_EQ(Octets(paquet.begin(), paquet.begin() + 12), *octetsDepuisHex("80E0123489ABCDEF01020304"));
        EXPECT_EQ(
            lit<std::uint64_t>(paquet, static_cast<std::ptrdiff_t>(taille + 28), OrdreOctets::petitBoutiste),
            compteur);
        EXPECT_EQ(chiffreur.compteur(), compteur + 1);

        const AudioPaquetLu lu = ouvreur.ouvre(paquet);
        EXPECT_EQ(lu.enTete, enTete);
        EXPECT_EQ(lu.compteurNonce, compteur);
        EXPECT_EQ(lu.audio, audio);
    }
}

TEST(AudioChiffreurPaquets, ChaqueFluxTireSaPropreCle) {
    AudioChiffreurPaquets a;
    AudioChiffreurPaquets b;
    EXPECT_EQ(a.cle().size(), 32u);
    EXPECT_NE(a.cle(), b.cle());
    const Octets paquet = scelle(a, AudioEnTeteRTP{}, motif(10));
    // A wrong key shows up as a refused tag, with the same message as an altered packet.
    EXPECT_THAT([&] { AudioDechiffreurPaquets(b.cle()).ouvre(paquet); },
                leve(ErreurAirPlay::chiffrement("étiquette refusée : paquet audio altéré ou mauvaise clé")));
}

TEST(AudioScelleur, NumerosMarqueursEtCompteursAvancentEnsemble) {
    AudioScelleur scelleur(0xCAFEBABE, 65535);
    const AudioDechiffreurPaquets ouvreur(scelleur.cle());
    struct Attendu {
        bool debutDeFlux;
        std::uint16_t sequence;
        bool marqueur;
    };
    // The first packet carries the marker even though its block does not ask for it; the third
    // does because its block starts a stream. That restart leaves the numbering alone: 65535, 0,
    // 1, 2.
    const Attendu attendus[] = {{false, 65535, true}, {false, 0, false}, {true, 1, true}, {false, 2, false}};
    std::uint32_t horodatage = 4000000000u;
    std::uint64_t compteur = 0;
    for (const Attendu& a : attendus) {
        SCOPED_TRACE(a.sequence);
        const AudioPaquet paquet = scelle(scelleur, bloc(horodatage, a.debutDeFlux));
        EXPECT_EQ(paquet.numeroSequence(), a.sequence);
        EXPECT_EQ(paquet.marqueur(), a.marqueur);
        EXPECT_EQ(paquet.horodatage(), horodatage);
        EXPECT_EQ(paquet.enTete.ssrc, 0xCAFEBABEu);
        // The nonce counter starts at 0 and keeps rising while the sequence number wraps, so the
        // two are not interchangeable.
        EXPECT_EQ(paquet.compteurNonce, compteur);
        EXPECT_EQ(paquet.octetsAudio, 1408);
        EXPECT_EQ(scelleur.prochainCompteurNonce(), compteur + 1);
        const AudioPaquetLu lu = ouvreur.ouvre(paquet.donnee);
        EXPECT_EQ(lu.enTete, paquet.enTete);
        EXPECT_EQ(lu.compteurNonce, compteur);
        horodatage += 352;
        ++compteur;
    }
    // Four packets from 65535 leave the next number at 65539 modulo 65536, which is 3.
    EXPECT_EQ(scelleur.paquetsScelles(), 4);
    EXPECT_EQ(scelleur.prochainNumeroSequence(), 3);
}

TEST(AudioDechiffreurPaquets, PaquetsAlteresOuMalFormes) {
    AudioChiffreurPaquets chiffreur;
    const AudioDechiffreurPaquets ouvreur(chiffreur.cle());
    const AudioEnTeteRTP enTete{.marqueur = false, .numeroSequence = 7, .horodatage = 352, .ssrc = 99};
    const Octets paquet = scelle(chiffreur, enTete, motif(20));

    EXPECT_THAT([&] { ouvreur.ouvre(OctetsVue(paquet).first(35)); },
                leve(ErreurAirPlay::messageIllisible("paquet audio de 35 octets, au moins 36 attendus")));

    // Timestamp, SSRC, ciphertext, tag and counter are all covered by the tag.
    for (std::size_t i = 4; i < paquet.size(); ++i) {
        SCOPED_TRACE(i);
        Octets altere = paquet;
        altere[i] ^= 0x01;
        EXPECT_THAT(
            [&] { ouvreur.ouvre(altere); },
            leve(ErreurAirPlay::chiffrement("étiquette refusée : paquet audio altéré ou mauvaise clé")));
    }
    // The sequence number is not: the packet opens and reports the number it now carries.
    Octets renumerote = paquet;
    // Byte 3 is the low half of the big-endian sequence number, changed here from 7 to 9.
    renumerote[3] = 0x09;
    EXPECT_EQ(ouvreur.ouvre(renumerote).enTete.numeroSequence, 9);

    Octets horsRTP = paquet;
    // 0x90 sets the RTP extension bit. The error quotes the first two bytes, and the second is 60
    // because the marker is off.
    horsRTP[0] = 0x90;
    EXPECT_THAT([&] { ouvreur.ouvre(horsRTP); },
                leve(ErreurAirPlay::messageIllisible("en-tête RTP inattendu : 90 60")));
}

TEST(AudioDechiffreurPaquets, CleDeMauvaiseTaille) {
    for (std::size_t taille : {0u, 31u, 33u}) {
        // The constructor itself throws, so a key of the wrong length is refused before there is a
        // packet to open.
        EXPECT_THAT([&] { AudioDechiffreurPaquets{Octets(taille)}; },
                    leve(ErreurAirPlay::chiffrement("clé audio de " + std::to_string(taille) +
                                                    " octets, 32 attendus")));
    }
}

} // namespace
