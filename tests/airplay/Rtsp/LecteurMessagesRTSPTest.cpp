/*
 * Checks how raw RTSP bytes are cut into responses and requests, wherever the boundaries of the
 * reads fall. The table cases go through lis, which pushes successive reads into one reader, and
 * resume, which flattens each response to text, so that a whole exchange compares as a list of
 * strings. The other tests look at the size limit of the headers, at the bytes left waiting after
 * a failure, at requests and at the text quoted in errors. The reader keeps unconsumed bytes
 * between calls, so the order of the reads matters.
 */
#include "airplay/Rtsp/LecteurMessagesRTSP.hpp"

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "tests/commun/OctetsTexte.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace AuralinAirPlay;

namespace {

using AuralinTests::octets;

// The brackets and guillemets make an empty reason, a stray blank or an empty body visible in a
// failed comparison: "RTSP/1.0 200\r\n\r\n" gives "RTSP/1.0 200 [] «»".
std::string resume(const ReponseRTSP& r) {
    std::string texte = r.protocole + " " + std::to_string(r.statut) + " [" + r.raison + "]";
    // Headers come out in the order the response holds them, repeated names included.
    for (const auto& [nom, valeur] : r.entetes)
        texte += " " + nom + "=" + valeur;
    return texte + " «" + std::string(r.corps.begin(), r.corps.end()) + "»";
}

// Feeds each read in turn and, after each, takes every complete response: the events are the responses,
// "∅" when the reader waits for more, or "✗ " and the error's detail.
std::vector<std::string> lis(const std::vector<std::string>& lectures) {
    // One reader serves all the reads, so a message begun in one can end in a later one.
    LecteurMessagesRTSP lecteur;
    std::vector<std::string> evenements;
    for (const auto& lecture : lectures) {
        lecteur.ajoute(octets(lecture));
        try {
            // An error leaves this loop without a "∅" and without another attempt on the same
            // bytes. A message that fails and stays in the buffer would otherwise throw forever.
            while (const auto reponse = lecteur.reponseSuivante())
                evenements.push_back(resume(*reponse));
            evenements.push_back("∅");
        } catch (const ErreurAirPlay& e) {
            EXPECT_EQ(e.cas(), ErreurAirPlay::Cas::messageIllisible);
            evenements.push_back("✗ " + e.texte());
        }
    }
    return evenements;
}

struct Cas {
    const char* nom;
    std::vector<std::string> lectures;
    // One read can give several events: each complete response, then "∅" or an error.
    std::vector<std::string> evenements;
};

TEST(LecteurMessagesRTSP, DecoupeLesReponses) {
    // No Content-Length here, so the message ends at the blank line and can be glued before or
    // after another one.
    const std::string ok = "RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\n";
    // The rows fix the edges of the format. A Content-Length of 16777216 is accepted and waits for
    // its body, while 16777217 fails at once, before any body byte. A single blank separates
    // status and reason, so a second one belongs to the reason: "200  OK" gives "[ OK]"; blanks
    // before the status are skipped. Repeated headers are both kept, and the first colon splits
    // name from value. After an unreadable status line the message is gone from the buffer, which
    // lets the next read give a normal response.
    const std::vector<Cas> cas{
        {"fin des en-têtes en deux lectures",
         {"RTSP/1.0 200 OK\r\nCSeq: 1\r\n", "\r\n"},
         {"∅", "RTSP/1.0 200 [OK] CSeq=1 «»", "∅"}},
        {"marqueur coupé entre CR LF CR et LF",
         {"RTSP/1.0 200 OK\r\n\r", "\n"},
         {"∅", "RTSP/1.0 200 [OK] «»", "∅"}},
        {"deux réponses dans une lecture",
         {ok + "RTSP/1.0 453 Not Enough Bandwidth\r\nCSeq: 2\r\nContent-Length: 2\r\n\r\nab"},
         {"RTSP/1.0 200 [OK] CSeq=1 «»", "RTSP/1.0 453 [Not Enough Bandwidth] CSeq=2 Content-Length=2 «ab»",
          "∅"}},
        {"corps en trois lectures",
         {"RTSP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nab", "cd", "ef" + ok},
         {"∅", "∅", "RTSP/1.0 200 [OK] Content-Length=6 «abcdef»", "RTSP/1.0 200 [OK] CSeq=1 «»", "∅"}},
        {"sans Content-Length, les octets suivants restent",
         {"RTSP/1.0 200 OK\r\n\r\nXYZ"},
         {"RTSP/1.0 200 [OK] «»", "∅"}},
        {"Content-Length signé et entouré de blancs",
         {"RTSP/1.0 200 OK\r\nContent-Length:  +1 \r\n\r\nZ"},
         {"RTSP/1.0 200 [OK] Content-Length=+1 «Z»", "∅"}},
        {"Content-Length au maximum attend son corps",
         {"RTSP/1.0 200 OK\r\nContent-Length: 16777216\r\n\r\n"},
         {"∅"}},
        {"Content-Length au-delà du maximum",
         {"RTSP/1.0 200 OK\r\nContent-Length: 16777217\r\n\r\n"},
         {"✗ Content-Length invalide : 16777217"}},
        {"Content-Length négatif",
         {"RTSP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n"},
         {"✗ Content-Length invalide : -1"}},
        {"Content-Length illisible, cité sur 20 caractères",
         {"RTSP/1.0 200 OK\r\nContent-Length: 12345678901234567890123\r\n\r\n"},
         {"✗ Content-Length invalide : 12345678901234567890"}},
        {"seul le premier Content-Length compte",
         {"RTSP/1.0 200 OK\r\nContent-Length: 1\r\ncontent-length: x\r\n\r\nA"},
         {"RTSP/1.0 200 [OK] Content-Length=1 content-length=x «A»", "∅"}},
        {"Transfer-Encoding identity en capitales",
         {"RTSP/1.0 200 OK\r\nTransfer-Encoding: IDENTITY\r\n\r\n"},
         {"RTSP/1.0 200 [OK] Transfer-Encoding=IDENTITY «»", "∅"}},
        {"Transfer-Encoding chunked",
         {"RTSP/1.0 200 OK\r\ntransfer-encoding: Chunked\r\n\r\n"},
         {"✗ corps « Chunked » reçu de l'enceinte, non lu"}},
        {"en-tête sans deux-points", {"RTSP/1.0 200 OK\r\nCSeq 1\r\n\r\n"}, {"✗ en-tête sans deux-points"}},
        {"blancs autour du nom et de la valeur, deux-points dans la valeur",
         {"RTSP/1.0 200 OK\r\nCSeq:3\r\nCSeq \t:  3 \t\r\nSession: a:b\r\n\r\n"},
         {"RTSP/1.0 200 [OK] CSeq=3 CSeq=3 Session=a:b «»", "∅"}},
        {"en-têtes latin-1",
         {"RTSP/1.0 200 OK\r\nX-Nom: caf\xE9\r\n\r\n"},
         {"RTSP/1.0 200 [OK] X-Nom=café «»", "∅"}},
        {"statut sans raison", {"RTSP/1.0 200\r\n\r\n"}, {"RTSP/1.0 200 [] «»", "∅"}},
        {"deux blancs avant la raison", {"RTSP/1.0 200  OK\r\n\r\n"}, {"RTSP/1.0 200 [ OK] «»", "∅"}},
        {"raison en plusieurs mots, blancs en tête de ligne",
         {"  HTTP/1.1   404 Not Found \r\n\r\n"},
         {"HTTP/1.1 404 [Not Found ] «»", "∅"}},
        {"statut signé", {"RTSP/1.0 +200 OK\r\n\r\n"}, {"RTSP/1.0 200 [OK] «»", "∅"}},
        {"statut non numérique : le message est consommé",
         {"RTSP/1.0 OK 200\r\n\r\n", ok},
         {"✗ ligne de statut illisible : RTSP/1.0 OK 200", "RTSP/1.0 200 [OK] CSeq=1 «»", "∅"}},
        {"protocole sans barre oblique",
         {"RTSP 200 OK\r\n\r\n"},
         {"✗ ligne de statut illisible : RTSP 200 OK"}},
        {"statut hors des entiers",
         {"RTSP/1.0 99999999999 OK\r\n\r\n"},
         {"✗ ligne de statut illisible : RTSP/1.0 99999999999 OK"}},
        {"ligne de statut vide", {"\r\n\r\n"}, {"✗ ligne de statut illisible : "}},
    };
    for (const auto& c : cas) {
        // The table runs in one test, so the case's name is what tells which row failed.
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(lis(c.lectures), c.evenements);
    }
}

TEST(LecteurMessagesRTSP, BorneLaTeteSansFin) {
    const std::string debut = "RTSP/1.0 200 OK\r\nX: ";
    // debut is 20 bytes, so the padding brings the unfinished head to exactly enteteMax.
    const std::string plein = debut + std::string(LecteurMessagesRTSP::enteteMax - debut.size(), 'a');
    EXPECT_EQ(lis({plein}), std::vector<std::string>{"∅"});
    // Exactly at the limit the reader still waits; one byte more without the blank line is an
    // error.
    EXPECT_EQ(lis({plein, "a"}), (std::vector<std::string>{"∅", "✗ en-têtes de plus de 65536 octets"}));
    // A head longer than the limit is fine once its end has arrived with it.
    EXPECT_EQ(lis({plein + "a\r\n\r\n"}).size(), 2u);
}

// A bad Content-Length leaves the end of the message unknown, so nothing is consumed, unlike a bad
// status line, whose message is removed.
TEST(LecteurMessagesRTSP, UnEchecDeDecoupageLaisseLeTamponIntact) {
    LecteurMessagesRTSP lecteur;
    lecteur.ajoute(octets("RTSP/1.0 200 OK\r\nContent-Length: x\r\n\r\n"));
    const auto avant = lecteur.octetsEnAttente();
    // The second attempt shows that the first changed nothing: same error, same number of bytes
    // waiting.
    for (int essai = 0; essai < 2; ++essai) {
        EXPECT_THROW(lecteur.reponseSuivante(), ErreurAirPlay);
        EXPECT_EQ(lecteur.octetsEnAttente(), avant);
    }
    // retireTout hands over the waiting bytes and empties the buffer, the unreadable message
    // included.
    EXPECT_EQ(lecteur.retireTout().size(), avant);
    EXPECT_EQ(lecteur.octetsEnAttente(), 0u);
}

TEST(LecteurMessagesRTSP, LitLesRequetes) {
    LecteurMessagesRTSP lecteur;
    // Four requests arrive in one read: one with a body, one with doubled blanks, which is
    // accepted, then two whose request lines are unreadable, with a fourth word or with no slash
    // in the protocol. "hi" runs straight into "GET", so a wrong body length would spoil the
    // second request.
    lecteur.ajoute(octets("POST /feedback RTSP/1.0\r\ncseq: 4\r\nContent-Length: 2\r\n\r\nhi"
                          "GET  /info  RTSP/1.0\r\n\r\n"
                          "GET /a b RTSP/1.0\r\n\r\n"
                          "GET /info RTSP\r\n\r\n"));
    const auto numerotee = lecteur.requeteSuivante();
    ASSERT_TRUE(numerotee);
    EXPECT_EQ(*numerotee,
              RequeteRTSP("POST", "/feedback", "RTSP/1.0",
                          EntetesRTSP{{"cseq", "4"}, {"Content-Length", "2"}}, octets("hi"), true));
    const auto sansNumero = lecteur.requeteSuivante();
    ASSERT_TRUE(sansNumero);
    EXPECT_EQ(sansNumero->url, "/info");
    // This request carries no CSeq header, unlike the first, whose lower-case "cseq" is kept as
    // received.
    EXPECT_FALSE(sansNumero->numerotee);
    // Each failure must consume its request, or the second turn would quote "GET /a b RTSP/1.0"
    // again.
    for (const char* ligne : {"GET /a b RTSP/1.0", "GET /info RTSP"}) {
        try {
            lecteur.requeteSuivante();
            // Reached when nothing was thrown; it records the failure and lets the loop go on to
            // the next line.
            ADD_FAILURE() << ligne;
        } catch (const ErreurAirPlay& e) {
            EXPECT_EQ(e,
                      ErreurAirPlay::messageIllisible(std::string("ligne de requête illisible : ") + ligne));
        }
    }
    // With the buffer drained, the reader gives an empty result and does not throw.
    EXPECT_FALSE(lecteur.requeteSuivante());
}

TEST(LecteurMessagesRTSP, CiteLaLigneSurQuatreVingtsCaracteres) {
    // 79 ASCII characters then an "é" written as e + combining accent: one character, three bytes.
    const std::string ligne = "R" + std::string(78, 'x') + "e\xCC\x81" + "yz";
    LecteurMessagesRTSP lecteur;
    // The line has no blank and no slash, so it cannot be read as a status line and the error
    // quotes it.
    lecteur.ajoute(octets(ligne + "\r\n\r\n"));
    try {
        lecteur.reponseSuivante();
        FAIL();
    } catch (const ErreurAirPlay& e) {
        // 82 bytes are 79 ASCII characters plus the three bytes of the accented one; "yz" is
        // dropped. Counting 80 bytes or 80 code points would keep the "e" and lose its accent.
        EXPECT_EQ(e.texte(), "ligne de statut illisible : " + ligne.substr(0, 82));
    }
}

} // namespace
