/*
 * Pins the exact text and bytes of the RAOP bodies and header values, and the way a Transport
 * header is read back into parameters. The tests compare whole strings, so a changed space, digit
 * or line ending fails. The auth-setup body is the exception: part of it must change from one call
 * to the next, so only its size and first byte are fixed.
 */
#include "airplay/Raop/RaopMessages.hpp"

#include "tests/commun/LocaleFrancaise.hpp"
#include "tests/commun/OctetsTexte.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace AuralinAirPlay;

namespace {

using AuralinTests::texte;

// Ends with its own line break; the optional empty line of the SDP is one more "\r\n" after it.
const std::string fin = "a=rtpmap:96 AppleLossless\r\na=fmtp:96 352 0 16 40 10 14 2 255 0 0 44100\r\n";

TEST(RaopMessages, SdpSelonLesFamillesEtLaLigneVide) {
    struct Cas {
        std::string locale, distante;
        bool ligneVide;
        std::string attendu;
    };
    // The o= line follows the family of the local address and the c= line that of the remote one,
    // so IP4 and IP6 can meet in one description.
    const Cas cas[] = {
        {"192.168.1.10", "192.168.1.20", true,
         "v=0\r\no=iTunes 1234 0 IN IP4 192.168.1.10\r\ns=iTunes\r\nc=IN IP4 192.168.1.20\r\nt=0 0\r\n"
         "m=audio 0 RTP/AVP 96\r\n" + fin + "\r\n"},
        {"fe80::1", "192.168.1.20", false,
         "v=0\r\no=iTunes 1234 0 IN IP6 fe80::1\r\ns=iTunes\r\nc=IN IP4 192.168.1.20\r\nt=0 0\r\n"
         "m=audio 0 RTP/AVP 96\r\n" + fin},
        {"192.168.1.10", "::1", true,
         "v=0\r\no=iTunes 1234 0 IN IP4 192.168.1.10\r\ns=iTunes\r\nc=IN IP6 ::1\r\nt=0 0\r\n"
         "m=audio 0 RTP/AVP 96\r\n" + fin + "\r\n"},
    };
    for (const auto& c : cas) EXPECT_EQ(RaopMessages::sdp(1234, c.locale, c.distante, c.ligneVide), c.attendu);
    // The largest 32-bit session number must print unsigned.
    EXPECT_NE(RaopMessages::sdp(4294967295, "::1", "::1").find("o=iTunes 4294967295 0 IN IP6 ::1\r\n"),
              std::string::npos);
}

TEST(RaopMessages, TransportEtRtpInfo) {
    EXPECT_EQ(RaopMessages::transport(6001, 6002),
              "RTP/AVP/UDP;unicast;mode=record;control_port=6001;timing_port=6002");
    EXPECT_EQ(RaopMessages::transport(6001, 65535, true),
              "RTP/AVP/UDP;unicast;interleaved=0-1;mode=record;control_port=6001;timing_port=65535");
    EXPECT_EQ(RaopMessages::infoRTP(12345, 1000000), "seq=12345;rtptime=1000000");
    EXPECT_EQ(RaopMessages::infoRTP(65535, 4294967295), "seq=65535;rtptime=4294967295");
}

TEST(RaopMessages, ParametresDUnTransport) {
    using Dico = std::map<std::string, std::string>;
    struct Cas {
        std::string texte;
        Dico attendu;
    };
    // A piece without "=" is dropped, as is one with nothing after it ("mode="), while "k= " keeps
    // an empty value because the blank is trimmed only later. The first "=" after any leading ones
    // splits the piece: "a=b=c" gives "b=c" and "==x=y" gives x and y. Keys are put in lower case,
    // values are not, and the last of two equal keys wins.
    const Cas cas[] = {
        {"RTP/AVP/UDP;unicast;mode=record;Server_Port=6000;control_port=6001;timing_port=6002",
         {{"mode", "record"}, {"server_port", "6000"}, {"control_port", "6001"}, {"timing_port", "6002"}}},
        {"", {}},
        {";;;", {}},
        {"CONTROL_PORT=6001", {{"control_port", "6001"}}},
        {"a=b=c;mode=;==x=y;=;z", {{"a", "b=c"}, {"x", "y"}}},
        {" \t server_port \u00A0=\u3000 6000 ;server_port=7000", {{"server_port", "7000"}}},
        {"k= ", {{"k", ""}}},
        {"Ärger=Wert", {{"ärger", "Wert"}}},
    };
    for (const auto& c : cas) EXPECT_EQ(RaopMessages::parametres(c.texte), c.attendu) << c.texte;
}

// Under a locale whose decimal separator is a comma: a body written or read through the C locale fails here.
using RaopMessagesNombres = AuralinTests::LocaleFrancaise;

TEST_F(RaopMessagesNombres, CorpsDeVolume) {
    struct Cas {
        double decibels;
        std::string nous, temoin;
    };
    // Our form has six decimals and a line break; the reference's has the shortest digits, at
    // least one decimal and no line break. So -29.999999999999996 rounds to -30.000000 in the
    // first and stays whole in the second.
    const Cas cas[] = {
        {-20.25, "volume: -20.250000\r\n", "volume: -20.25"},
        {0, "volume: 0.000000\r\n", "volume: 0.0"},
        {-144, "volume: -144.000000\r\n", "volume: -144.0"},
        {-0.5, "volume: -0.500000\r\n", "volume: -0.5"},
        {-21, "volume: -21.000000\r\n", "volume: -21.0"},
        // Shortest digits, never an exponent.
        {-1e-05, "volume: -0.000010\r\n", "volume: -0.00001"},
        {-29.999999999999996, "volume: -30.000000\r\n", "volume: -29.999999999999996"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(texte(RaopMessages::corpsVolume(c.decibels)), c.nous);
        EXPECT_EQ(texte(RaopMessages::corpsVolumeTemoin(c.decibels)), c.temoin);
    }
    EXPECT_EQ(texte(RaopMessages::corpsProgress(0, 0, 44100)), "progress: 0/0/44100");
    EXPECT_EQ(texte(RaopMessages::corpsProgress(4294967295, 4294967295, 4294967295)),
              "progress: 4294967295/4294967295/4294967295");
}

TEST(RaopMessages, CorpsFixes) {
    // A four-byte tag and a four-byte length of zero: nothing follows.
    EXPECT_EQ(RaopMessages::corpsDMAPVide(), (Octets{0x6D, 0x6C, 0x69, 0x74, 0, 0, 0, 0}));
    EXPECT_EQ(RaopMessages::typeDMAP, "application/x-dmap-tagged");

    const auto premier = RaopMessages::corpsAuthSetup();
    const auto second = RaopMessages::corpsAuthSetup();
    // One byte for the mode, then 32 that differ between calls. The size is asserted first because
    // indexing an empty body would be undefined.
    ASSERT_EQ(premier.size(), 33u);
    EXPECT_EQ(premier[0], RaopMessages::authSetupSansChiffrement);
    EXPECT_EQ(second[0], 1);
    EXPECT_NE(premier, second);
}

} // namespace
