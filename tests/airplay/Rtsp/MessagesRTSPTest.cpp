/*
 * Checks the messages themselves, without a reader: header replacement, encoding to bytes, status
 * and CSeq reading, and property-list bodies. Headers are an ordered list looked up without regard
 * to case, and the encoders rely on this to put the body's real length in place of whatever
 * Content-Length the caller gave. Expected bytes are written out in full, so header order and line
 * endings count too.
 */
#include "airplay/Rtsp/EntetesRTSP.hpp"
#include "airplay/Rtsp/ReponseRTSP.hpp"
#include "airplay/Rtsp/RequeteRTSP.hpp"

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "tests/commun/OctetsTexte.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace AuralinAirPlay;

namespace {

using AuralinTests::texte;
using AuralinTests::octets;

TEST(EntetesRTSP, RemplaceSansEgardALaCasseALaPlaceDuPremier) {
    EntetesRTSP entetes{{"Content-Type", "a"}, {"CSeq", "1"}, {"CONTENT-TYPE", "b"}, {"X", "2"}};
    // The literal goes through the setter: CONTENT-TYPE replaced Content-Type at its place.
    EXPECT_EQ(entetes.paires(),
              (std::vector<EntetesRTSP::Paire>{{"CONTENT-TYPE", "b"}, {"CSeq", "1"}, {"X", "2"}}));

    // ajoute appends without looking for the name, so two Content-Type entries exist until regle
    // overwrites the first and drops the other.
    entetes.ajoute("Content-Type", "c");
    entetes.regle("content-type", "d");
    EXPECT_EQ(entetes.paires(),
              (std::vector<EntetesRTSP::Paire>{{"content-type", "d"}, {"CSeq", "1"}, {"X", "2"}}));
    EXPECT_EQ(entetes["CONTENT-type"], "d");
    EXPECT_TRUE(entetes.contient("cseq"));

    // Setting nullopt removes the header, and a name not yet present goes to the end.
    entetes.regle("cseq", std::nullopt);
    entetes.regle("Nouveau", "n");
    EXPECT_EQ(entetes.paires(),
              (std::vector<EntetesRTSP::Paire>{{"content-type", "d"}, {"X", "2"}, {"Nouveau", "n"}}));
    EXPECT_EQ(entetes["CSeq"], std::nullopt);
}

TEST(MessagesRTSP, EncodageDesRequetes) {
    // With an empty body a request is sent without Content-Length, even though the caller set 12.
    RequeteRTSP vide("OPTIONS", "*", "RTSP/1.0", {{"CSeq", "0"}, {"Content-Length", "12"}, {"X", "y"}});
    EXPECT_EQ(texte(vide.encode()), "OPTIONS * RTSP/1.0\r\nCSeq: 0\r\nX: y\r\n\r\n");
    // The caller's own headers are left as they were.
    EXPECT_EQ(vide.entetes["Content-Length"], "12");

    // The caller's 99 gives way to the real size, in the same place and with the usual capitals:
    // "volume: -10" is 11 bytes, and CR LF makes 13.
    RequeteRTSP avecCorps("SET_PARAMETER", "rtsp://h/1", "RTSP/1.0",
                          {{"content-length", "99"}, {"Content-Type", "text/parameters"}},
                          octets("volume: -10\r\n"));
    EXPECT_EQ(texte(avecCorps.encode()), "SET_PARAMETER rtsp://h/1 RTSP/1.0\r\nContent-Length: 13\r\n"
                                         "Content-Type: text/parameters\r\n\r\nvolume: -10\r\n");

    // With a body and no Content-Length from the caller, the encoder adds one.
    RequeteRTSP http("POST", "/pair-setup", "HTTP/1.1", {}, octets("ab"));
    EXPECT_EQ(texte(http.encode()), "POST /pair-setup HTTP/1.1\r\nContent-Length: 2\r\n\r\nab");
}

TEST(MessagesRTSP, EncodageDesReponses) {
    // Unlike a request, a response with an empty body states Content-Length: 0.
    EXPECT_EQ(texte(ReponseRTSP(200).encode()), "RTSP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
    // An empty reason takes its separating blank with it, so the status line ends right after 200.
    EXPECT_EQ(texte(ReponseRTSP(200, "").encode()), "RTSP/1.0 200\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(texte(ReponseRTSP(404, "Not Found", "HTTP/1.1", {{"content-length", "5"}, {"CSeq", "3"}},
                                octets("xy"))
                        .encode()),
              "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\nCSeq: 3\r\n\r\nxy");
}

TEST(MessagesRTSP, EstReussieEtCSeq) {
    struct Cas {
        int statut;
        std::optional<std::string> cseq;
        bool reussie;
        // Empty when the header is absent or its value is not entirely a number that fits in 64
        // bits.
        std::optional<std::int64_t> lu;
    };
    // 199 and 300 frame the range of success, 200 to 299. For CSeq, surrounding blanks and tabs
    // and a sign are accepted, but "7a" is refused whole and not read as 7. Twenty nines exceed
    // the 64-bit maximum, about 9.2e18, and give no value, while the status 200 still counts as
    // success.
    const std::vector<Cas> cas{
        {200, " \t7\t ", true, 7},
        {299, "+7", true, 7},
        {199, "-3", false, -3},
        {300, "7a", false, std::nullopt},
        {453, "", false, std::nullopt},
        {500, std::nullopt, false, std::nullopt},
        {200, "99999999999999999999", true, std::nullopt},
    };
    for (const auto& c : cas) {
        ReponseRTSP reponse(c.statut);
        // An empty string sets a header with no value, a different case from nullopt, which leaves
        // the header out.
        if (c.cseq) reponse.entetes.regle("cseq", *c.cseq);
        EXPECT_EQ(reponse.estReussie(), c.reussie) << c.statut;
        EXPECT_EQ(reponse.cseq(), c.lu) << c.cseq.value_or("(absent)");
    }
}

TEST(MessagesRTSP, CorpsEnPlist) {
    RequeteRTSP requete("SETUP", "rtsp://h/1");
    // Setting the body also sets its Content-Type; plist() then decodes the bytes back to an equal
    // value.
    requete.metCorpsPlist({{"streams", ValeurPlist::Tableau{DictionnairePlist{{"type", 96}}}}});
    EXPECT_EQ(requete.entetes["Content-Type"], "application/x-apple-binary-plist");
    EXPECT_EQ(requete.plist().at("streams"),
              ValeurPlist(ValeurPlist::Tableau{DictionnairePlist{{"type", 96}}}));

    // An encoding failure leaves the message as it was.
    ReponseRTSP reponse(200, "OK", "RTSP/1.0", {}, octets("avant"));
    // The byte FF never occurs in UTF-8, so this string cannot be encoded as text.
    EXPECT_THROW(reponse.metCorpsPlist({{"nom", std::string("\xFF")}}), ErreurAirPlay);
    // The comparison covers headers as well as body, so a Content-Type set before the failure
    // would show here.
    EXPECT_EQ(reponse, ReponseRTSP(200, "OK", "RTSP/1.0", {}, octets("avant")));
    // The body is still "avant", which is not a property list, so reading it as one throws.
    EXPECT_THROW(reponse.plist(), ErreurAirPlay);
}

} // namespace
