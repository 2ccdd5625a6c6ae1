/*
 * Checks the 12-byte RTP header at the front of an audio packet: its exact bytes, the part used as
 * authenticated data, reading it back, and the packets refused. Writing appends to a buffer, while
 * reading takes the start of a packet and ignores the payload behind it.
 */
#include "airplay/Audio/AudioEnTeteRTP.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <gtest/gtest.h>

using namespace AuralinAirPlay;

namespace {

const AudioEnTeteRTP exemple{.marqueur = false, .numeroSequence = 0x1234, .horodatage = 0x89ABCDEF, .ssrc = 0x01020304};

Octets ecrit(const AudioEnTeteRTP& enTete) {
    Octets donnee;
    enTete.ajoute(donnee);
    return donnee;
}

TEST(AudioEnTeteRTP, FormeSurLeFil) {
    // 80 is RTP version 2 with no padding, extension or contributing source, and 60 is payload
    // type 96 with the marker clear. Setting the marker adds 0x80 to the second byte, giving E0.
    EXPECT_EQ(ecrit(exemple), *octetsDepuisHex("80 60 1234 89ABCDEF 01020304"));
    auto marque = exemple;
    marque.marqueur = true;
    EXPECT_EQ(ecrit(marque)[1], 0xE0);
    // Only the timestamp and the SSRC, the last 8 bytes of the header; the marker and the sequence
    // number are not covered.
    EXPECT_EQ(exemple.donneesAuthentifiees(), *octetsDepuisHex("89ABCDEF 01020304"));

    // Written after what the buffer already holds.
    Octets donnee{0xAA};
    exemple.ajoute(donnee);
    EXPECT_EQ(donnee.size(), 13U);
    EXPECT_EQ(donnee[0], 0xAA);
}

TEST(AudioEnTeteRTP, RelectureDesValeursExtremesEtDeLaCharge) {
    // All bits set, then all clear, to show that each field keeps its full width and does not
    // spill into its neighbour.
    for (const AudioEnTeteRTP enTete : {exemple, AudioEnTeteRTP{true, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
                                        AudioEnTeteRTP{true, 0, 0, 0}}) {
        Octets paquet = ecrit(enTete);
        EXPECT_EQ(AudioEnTeteRTP::lisant(paquet), enTete);
        paquet.insert(paquet.end(), {0x81, 0x00, 0xFF});
        EXPECT_EQ(AudioEnTeteRTP::lisant(paquet), enTete);
    }
}

TEST(AudioEnTeteRTP, PaquetsRefuses) {
    const Octets valide = ecrit(exemple);
    const auto avec = [&valide](std::uint8_t premier, std::uint8_t second) {
        Octets p = valide;
        p[0] = premier;
        p[1] = second;
        return p;
    };
    // 0x90 sets the extension bit and 0x61 is another payload type. 0xD6 is the marker plus type
    // 0x56, so the type is still checked when the marker is set.
    const std::vector<std::pair<Octets, std::string>> cas{
        {Octets(valide.begin(), valide.end() - 1), "paquet audio de 11 octets, en-tête RTP de 12 attendu"},
        {{}, "paquet audio de 0 octets, en-tête RTP de 12 attendu"},
        {avec(0x90, 0x60), "en-tête RTP inattendu : 90 60"},
        {avec(0x80, 0x61), "en-tête RTP inattendu : 80 61"},
        {avec(0x80, 0xD6), "en-tête RTP inattendu : 80 d6"},
    };
    for (const auto& [paquet, texte] : cas) {
        try {
            (void)AudioEnTeteRTP::lisant(paquet);
            ADD_FAILURE() << texte;
        } catch (const ErreurAirPlay& e) {
            EXPECT_EQ(e.cas(), ErreurAirPlay::Cas::messageIllisible);
            EXPECT_EQ(e.texte(), texte);
        }
    }
}

} // namespace
