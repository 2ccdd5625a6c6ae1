/*
 * Checks how the ALAC configuration is read from and written to its 24-byte cookie, how it is
 * printed and compared, and the constants tied to each encoding. Test cookies are built in layers:
 * one helper writes a single atom, another glues pieces together, and a third wraps a
 * configuration in its atom. Refused cookies go through a helper that turns the exception into its
 * text, so a table can list inputs beside messages.
 */
#include "airplay/Audio/AudioConfigurationALAC.hpp"
#include "airplay/Audio/AudioEncodage.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace AuralinAirPlay;

namespace {

// Big-endian throughout: 00000160 is 352 and 0000AC44 is 44100, the first and last numbers of the
// fmtp text.
const Octets cookieAttendu = *octetsDepuisHex("00000160 00 10 28 0A 0E 02 00FF 00000000 00000000 0000AC44");

// The size is written as given and not checked against the body, so a test can declare a wrong
// one. An honest size counts the 8 header bytes: a 4-byte body needs 12.
Octets atome(std::uint32_t taille, std::string_view type, const Octets& corps = {}) {
    Octets donnee;
    ajoute(donnee, taille, OrdreOctets::grosBoutiste);
    donnee.insert(donnee.end(), type.begin(), type.end());
    donnee.insert(donnee.end(), corps.begin(), corps.end());
    return donnee;
}

Octets enchaine(std::initializer_list<Octets> morceaux) {
    Octets donnee;
    for (const auto& morceau : morceaux) donnee.insert(donnee.end(), morceau.begin(), morceau.end());
    return donnee;
}

// Four zero bytes stand between the type and the configuration, so a complete atom is 4 + 4 + 4 +
// 24 = 36 bytes.
Octets atomeAlac(std::uint32_t taille, const Octets& configuration) {
    return atome(taille, "alac", enchaine({Octets(4, 0), configuration}));
}

// A cookie that is read returns a text no case expects, so a missing exception fails the
// comparison.
std::string texteErreur(OctetsVue cookie) {
    try {
        (void)AudioConfigurationALAC::depuisCookie(cookie);
    } catch (const ErreurAirPlay& e) {
        EXPECT_EQ(e.cas(), ErreurAirPlay::Cas::audio);
        return e.texte();
    }
    return "lu sans erreur";
}

TEST(AudioConfigurationALAC, AttendueEnCookieEtEnTexte) {
    const auto& attendue = AudioConfigurationALAC::attendue();
    EXPECT_EQ(attendue.cookie(), cookieAttendu);
    EXPECT_EQ(AudioConfigurationALAC::depuisCookie(attendue.cookie()), attendue);
    EXPECT_EQ(attendue.fmtp(), "352 0 16 40 10 14 2 255 0 0 44100");
    EXPECT_EQ(attendue.description(), attendue.fmtp());
}

TEST(AudioConfigurationALAC, CookieLuNuOuDansSesAtomes) {
    // 24 bytes are the configuration itself, even when they also read as an atom chain.
    Octets commeAtome = atome(24, "alac", Octets(16, 0));
    // The atom is 8 + 16 = 24 bytes. Its size field is therefore read as frameLength 24, and the
    // first letter of its type as compatibleVersion.
    const auto nu = AudioConfigurationALAC::depuisCookie(commeAtome);
    EXPECT_EQ(nu.frameLength, 24U);
    EXPECT_EQ(nu.compatibleVersion, 'a');

    const Octets enveloppe = enchaine({atome(12, "frma", Octets(4, 1)), atomeAlac(36, cookieAttendu), atome(8, "\0\0\0\0")});
    EXPECT_EQ(AudioConfigurationALAC::depuisCookie(enveloppe), AudioConfigurationALAC::attendue());

    // An "alac" atom below 36 bytes is skipped like any other.
    Octets leurre = atomeAlac(35, Octets(23, 0xEE));
    // The decoy really is 35 bytes long, so stepping over it by its declared size lands exactly on
    // the good atom.
    const Octets apresLeurre = enchaine({leurre, atomeAlac(36, cookieAttendu)});
    EXPECT_EQ(AudioConfigurationALAC::depuisCookie(apresLeurre), AudioConfigurationALAC::attendue());

    // Fields are read as they are, not checked.
    Octets autre = cookieAttendu;
    // Offset 8 is the byte that holds kb, 14 in the expected cookie.
    autre[8] = 12;
    EXPECT_EQ(AudioConfigurationALAC::depuisCookie(atomeAlac(40, enchaine({autre, Octets(4, 0)}))).kb, 12);
}

TEST(AudioConfigurationALAC, CookieIllisible) {
    const Octets coupe = [] {
        Octets a = atomeAlac(36, cookieAttendu);
        a.resize(30);
        return a;
    }();
    // The size in each message is that of the whole cookie. The 44-byte case declares an atom of
    // 7, less than its own header, which stops the reading although a good atom follows. In the
    // 15-byte case 3 bytes remain after a valid atom, too few for another header.
    const std::vector<std::pair<Octets, std::string>> cas{
        {{}, "cookie ALAC illisible (0 octets)"},
        {coupe, "cookie ALAC illisible (30 octets)"},
        {enchaine({atome(7, "frma"), atomeAlac(36, cookieAttendu)}), "cookie ALAC illisible (44 octets)"},
        {enchaine({atome(12, "frma", Octets(4, 0)), Octets(3, 0)}), "cookie ALAC illisible (15 octets)"},
        {Octets(25, 0), "cookie ALAC illisible (25 octets)"},
    };
    for (const auto& [cookie, texte] : cas) EXPECT_EQ(texteErreur(cookie), texte) << hexAbrege(cookie);
}

TEST(AudioConfigurationALAC, EcartsDansLOrdreDesChamps) {
    const auto& attendue = AudioConfigurationALAC::attendue();
    EXPECT_TRUE(attendue.ecarts(attendue).empty());
    auto autre = attendue;
    autre.kb = 12;
    EXPECT_THAT(autre.ecarts(attendue), testing::ElementsAre("kb 12 au lieu de 14"));
    // Set after kb but reported before it: the list follows the order of the fields, not that of
    // the changes.
    autre.frameLength = 4096;
    autre.sampleRate = 48000;
    EXPECT_THAT(autre.ecarts(attendue), testing::ElementsAre("frameLength 4096 au lieu de 352", "kb 12 au lieu de 14",
                                                             "sampleRate 48000 au lieu de 44100"));
}

TEST(AudioEncodage, ValeursBrutesEtNombresAnnonces) {
    EXPECT_EQ(Encodage::depuisValeurBrute("alac"), AudioEncodage::alac);
    EXPECT_EQ(Encodage::depuisValeurBrute("pcm"), AudioEncodage::pcm);
    // Raw values are case-sensitive, and an unknown one gives nullopt instead of an exception.
    EXPECT_EQ(Encodage::depuisValeurBrute("ALAC"), std::nullopt);
    EXPECT_EQ(Encodage::typeCompression(AudioEncodage::pcm), 1);
    EXPECT_EQ(Encodage::typeCompression(AudioEncodage::alac), 2);
    EXPECT_EQ(Encodage::masqueAudioFormat(AudioEncodage::pcm), 2048U);
    EXPECT_EQ(Encodage::masqueAudioFormat(AudioEncodage::alac), 0x40000U);
    EXPECT_EQ(std::hash<AudioEncodage>{}(AudioEncodage::alac), std::hash<std::string_view>{}("alac"));
}

} // namespace
