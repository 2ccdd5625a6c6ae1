// The transient pair-setup against the AirPlay 2 test receiver (tests/pairs/airplay2), then encrypted RTSP
// exchanges over the channel it installs; each fault mode of the receiver gives its outcome.

#include "tests/airplay/Appairage/Donnees.hpp"
#include "tests/commun/CaptureJournal.hpp"
#include "tests/commun/RecepteurAirPlay2.hpp"

#include "airplay/Appairage/AppairageTransitoire.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

using namespace AuralinAirPlay;
using AuralinTests::CaptureJournal;

namespace {

// Runs one coroutine to its end on a private io_context. run() returns once no work is left, so
// the future is ready and get() either gives the result or rethrows the coroutine's exception.
// corps must live until then: a lambda coroutine reads its captures from the closure, not from its
// own frame.
template <typename T> T execute(std::function<asio::awaitable<T>()> corps) {
    asio::io_context contexte;
    auto futur = asio::co_spawn(contexte, corps(), asio::use_future);
    contexte.run();
    return futur.get();
}

// What one session gave. An empty erreur means that pairing and all the exchanges succeeded;
// otherwise it holds the first failure, whether it came from the clear requests, the pairing or
// the later requests.
struct Issue {
    std::optional<ErreurAirPlay> erreur;
    // What sending one of `requetes` gave after a failed pairing.
    std::optional<ErreurAirPlay> erreurApres;
    bool preuveConforme = false;
    // In sending order: answers to the clear requests come first, then those to the requests sent
    // after pairing.
    std::vector<ReponseRTSP> reponses;
};

// GCC 12 takes Asio's recycled coroutine frames for a mismatch of operator new and delete: a false positive.
// Sends `avant` in clear, pairs with the receiver, then sends `requetes` (over the encrypted channel when the
// pairing succeeded).
Issue appaireEtEchange(RecepteurAirPlay2& recepteur, std::vector<RequeteRTSP> requetes = {},
                       std::vector<RequeteRTSP> avant = {},
                       AppairageTransitoire::TiragePrive tirage = AppairageSRP::secretAleatoire) {
    // Capturing by reference is sound here because execute blocks until the coroutine has
    // finished, while the arguments are still alive.
    return execute<Issue>([&]() -> asio::awaitable<Issue> {
        Issue issue;
        auto client = co_await ClientRTSP::connecte("127.0.0.1", recepteur.port());
        try {
            // A failure here skips the pairing, since both share this try block.
            for (auto& requete : avant)
                issue.reponses.push_back(co_await client->envoie(std::move(requete)));
            const AppairageSecret secret =
                co_await AppairageTransitoire::appaire(*client, AppairageTransitoire::delaiParDefaut, tirage);
            issue.preuveConforme = secret.preuveServeurConforme();
        } catch (const ErreurAirPlay& e) {
            issue.erreur = e;
        }
        // Runs even after a failed pairing, to show what the connection still accepts. The error
        // then goes to erreurApres so that it does not overwrite the pairing's own; after a
        // successful pairing it goes to erreur. The first failure ends the loop, and the remaining
        // requests are not sent.
        try {
            for (auto& requete : requetes)
                issue.reponses.push_back(co_await client->envoie(std::move(requete)));
        } catch (const ErreurAirPlay& e) {
            (issue.erreur ? issue.erreurApres : issue.erreur) = e;
        }
        co_return issue;
    });
}

// Matches the start of an event, so callers can leave out trailing details such as the body size.
bool contient(const std::vector<std::string>& evenements, std::string_view debut) {
    return std::any_of(evenements.begin(), evenements.end(),
                       [&](const std::string& e) { return e.rfind(debut, 0) == 0; });
}

// Keeps the first word of each event, which is enough to compare the order of steps. An event
// without a space, such as "canal", is kept whole because substr accepts npos as a length.
std::vector<std::string> etapes(const std::vector<std::string>& evenements) {
    std::vector<std::string> resultat;
    for (const auto& e : evenements)
        resultat.push_back(e.substr(0, e.find(' ')));
    return resultat;
}

// Starts with 5, 16, 27 and takes all 256 byte values before repeating, since 11 is odd.
Octets motif(std::size_t n) {
    Octets o(n);
    for (std::size_t i = 0; i < n; ++i)
        o[i] = static_cast<std::uint8_t>(i * 11 + 5);
    return o;
}

TEST(AppairageTransitoire, AppairagePuisEchangesChiffresDansLesDeuxSens) {
    // With 3000-byte frames, the 5000-byte body cannot come back in one frame, so the client has
    // to join several decrypted frames into one answer.
    RecepteurAirPlay2 recepteur({"--taille-trame", "3000"});
    const Octets corps = motif(5000);
    const Issue issue = appaireEtEchange(
        recepteur, {RequeteRTSP("OPTIONS", "*"),
                    RequeteRTSP("SET_PARAMETER", "rtsp://127.0.0.1/1", "RTSP/1.0", {}, corps)});
    // The streamed text is evaluated only when the assertion fails, so the empty optional is not
    // dereferenced on success.
    ASSERT_FALSE(issue.erreur) << issue.erreur->code();
    EXPECT_TRUE(issue.preuveConforme);
    ASSERT_EQ(issue.reponses.size(), 2u);
    EXPECT_EQ(issue.reponses[0].statut, 200);
    EXPECT_EQ(issue.reponses[0].entetes["X-Methode"], "OPTIONS");
    // Sent in frames of 1024 clear bytes at most, answered in frames of 3000.
    EXPECT_EQ(issue.reponses[1].corps, corps);

    // The pairing requests carry the pairing's own headers and no CSeq; numbering starts after them.
    EXPECT_EQ(recepteur.arrete(),
              (std::vector<std::string>{
                  "pin-start cseq=- agent=AirPlay/320.20 hkp=4", "M1 cseq=- agent=AirPlay/320.20 hkp=4",
                  "M3 A=384 B=384", "canal", "requete chiffree OPTIONS * cseq=0 corps=0",
                  "requete chiffree SET_PARAMETER rtsp://127.0.0.1/1 cseq=1 corps=5000"}));
}

TEST(AppairageTransitoire, LesNumerosDeRequeteContinuentApresLAppairage) {
    RecepteurAirPlay2 recepteur;
    // The clear request takes number 0 and the encrypted one number 1: pairing neither uses up a
    // number nor restarts the count.
    const Issue issue =
        appaireEtEchange(recepteur, {RequeteRTSP("OPTIONS", "*")}, {RequeteRTSP("OPTIONS", "*")});
    ASSERT_FALSE(issue.erreur) << issue.erreur->code();
    const auto evenements = recepteur.arrete();
    EXPECT_TRUE(contient(evenements, "requete en clair OPTIONS * cseq=0"));
    EXPECT_TRUE(contient(evenements, "requete chiffree OPTIONS * cseq=1"));
}

TEST(AppairageTransitoire, PremiereTrameChiffreeDansLeSegmentDeM4) {
    // The status line of the next answer arrives with M4, before the channel is installed.
    RecepteurAirPlay2 recepteur({"--defaut", "trame-avec-m4"});
    // Bytes read along with M4 already belong to the encrypted stream and must reach the
    // decryption. The second request shows that the stream is still in step after that first
    // answer.
    const Issue issue =
        appaireEtEchange(recepteur, {RequeteRTSP("OPTIONS", "*"), RequeteRTSP("OPTIONS", "*")});
    ASSERT_FALSE(issue.erreur) << issue.erreur->code();
    ASSERT_EQ(issue.reponses.size(), 2u);
    EXPECT_EQ(issue.reponses[0].statut, 200);
    EXPECT_EQ(issue.reponses[0].cseq(), 0);
    EXPECT_EQ(issue.reponses[1].cseq(), 1);
}

TEST(AppairageTransitoire, PinStartRefuseOnContinue) {
    RecepteurAirPlay2 recepteur({"--defaut", "pin-start-404"});
    // Created before the pairing starts, so that the message about the refused pin-start is
    // captured.
    CaptureJournal journal;
    const Issue issue = appaireEtEchange(recepteur, {RequeteRTSP("OPTIONS", "*")});
    ASSERT_FALSE(issue.erreur) << issue.erreur->code();
    EXPECT_EQ(issue.reponses.at(0).statut, 200);
    EXPECT_NE(journal.texte().find("[appairage] POST /pair-pin-start : statut 404 Not Found, on continue"),
              std::string::npos);
}

// A private value whose A has a leading zero byte is replaced before M3, which then carries a full A.
TEST(AppairageTransitoire, UnACourtEstRetireAvantM3) {
    Octets aCourt;
    const auto donnees = Tests::litDonnees("srp.json");
    for (const auto& cas : donnees["cas"])
        if (cas["nom"] == "A court") aCourt = Tests::hex(cas["prive"]);
    ASSERT_FALSE(aCourt.empty());
    int tirages = 0;
    // The first draw gives the known short A and later ones are random, so the pairing can get out
    // of the loop.
    const auto tirage = [&] {
        return ++tirages == 1 ? CleSymetrique(aCourt) : AppairageSRP::secretAleatoire();
    };
    RecepteurAirPlay2 recepteur;
    const Issue issue = appaireEtEchange(recepteur, {RequeteRTSP("OPTIONS", "*")}, {}, tirage);
    ASSERT_FALSE(issue.erreur) << issue.erreur->code();
    EXPECT_EQ(issue.reponses.at(0).statut, 200);
    // Not exactly 2: a random private value also gives an A with a leading zero byte about once in
    // 256 draws, and is then replaced in turn.
    EXPECT_GE(tirages, 2);
    const auto evenements = recepteur.arrete();
    EXPECT_TRUE(contient(evenements, "M3 A=384 B=384"));
    EXPECT_FALSE(contient(evenements, "M3 A=383"));
}

TEST(AppairageTransitoire, SecondEssaiApresUnRefusAvecUnBCourt) {
    RecepteurAirPlay2 recepteur({"--defaut", "b-court", "--defaut", "erreur-m4-une-fois"});
    CaptureJournal journal;
    const Issue issue = appaireEtEchange(recepteur, {RequeteRTSP("OPTIONS", "*")});
    ASSERT_FALSE(issue.erreur) << issue.erreur->code();
    EXPECT_EQ(issue.reponses.at(0).statut, 200);
    // The second attempt starts again at M1, without a new pin-start. It depends on the short B:
    // the same refusal with a full-length B ends the pairing at once, as the failure table below
    // shows.
    EXPECT_EQ(etapes(recepteur.arrete()),
              (std::vector<std::string>{"pin-start", "M1", "M3", "M1", "M3", "canal", "requete"}));
    EXPECT_NE(
        journal.texte().find("preuve refusée avec un encodage ambigu (longueurs minimales : A 384, B 383"),
        std::string::npos);
}

// Every failure closes the connection: nothing can be sent on it afterwards.
TEST(AppairageTransitoire, EchecsDeLAppairage) {
    struct Cas {
        std::vector<std::string> options;
        ErreurAirPlay erreur;
        std::string journal;
        // Steps the receiver saw, which tell how far the pairing went. No row contains "requete":
        // the request sent afterwards must not reach the receiver.
        std::vector<std::string> etapes;
    };
    const auto refus = ErreurAirPlay::appairageRefuse();
    // Failures at M2 stop after M1, before any proof is sent. With a wrong or absent server proof
    // the receiver has already accepted the client, hence "canal" in its steps, and the refusal
    // comes from the client's own comparison. In the last row each attempt leaves two M3 events,
    // and the pairing gives up after the second attempt.
    const std::vector<Cas> cas{
        {{"--defaut", "erreur-m2"},
         refus,
         "pair-setup refusé par l'enceinte à l'étape M2 : SeqNo=2, Error=3 (BackOff)",
         {"pin-start", "M1"}},
        {{"--defaut", "m1-470"},
         refus,
         "POST /pair-setup (M1) refusé : statut 470 Connection Authorization Required, SeqNo=2, Error=2 "
         "(Authentication)",
         {"pin-start", "M1"}},
        {{"--defaut", "m2-sequence-fausse"},
         ErreurAirPlay::messageIllisible(
             "pair-setup : étape M2 attendue (SeqNo=3, Salt=16 octets, PublicKey=384 "
             "octets)"),
         "",
         {"pin-start", "M1"}},
        {{"--defaut", "m2-hors-tlv8"},
         ErreurAirPlay::messageIllisible("réponse à M1 hors TLV8 (3 octets)"),
         "",
         {"pin-start", "M1"}},
        {{"--defaut", "erreur-m4-une-fois"},
         refus,
         "pair-setup refusé par l'enceinte à l'étape M4 : SeqNo=4, Error=2 (Authentication)",
         {"pin-start", "M1", "M3"}},
        {{"--defaut", "preuve-fausse"},
         refus,
         "preuve du serveur différente de celle calculée (reçue : 64 octets, calculée : 64 octets) : "
         "appairage refusé",
         {"pin-start", "M1", "M3", "canal"}},
        {{"--defaut", "m4-sans-preuve"},
         refus,
         "preuve du serveur différente de celle calculée (reçue : 0 octets, calculée : 64 octets)",
         {"pin-start", "M1", "M3", "canal"}},
        // A receiver with another code refuses the client's proof, again after the second attempt.
        {{"--code", "7319", "--defaut", "b-court"},
         refus,
         "second essai",
         {"pin-start", "M1", "M3", "M3", "M1", "M3", "M3"}},
    };
    for (const Cas& c : cas) {
        // The last option names the fault, which identifies the failing row.
        SCOPED_TRACE(c.options.back());
        RecepteurAirPlay2 recepteur(c.options);
        CaptureJournal journal;
        const Issue issue = appaireEtEchange(recepteur, {RequeteRTSP("OPTIONS", "*")});
        EXPECT_EQ(issue.erreur, c.erreur);
        // The request fails with a lost connection rather than going out in clear on a channel
        // that was never established.
        EXPECT_EQ(issue.erreurApres, ErreurAirPlay::connexionPerdue());
        EXPECT_NE(journal.texte().find(c.journal), std::string::npos);
        EXPECT_EQ(etapes(recepteur.arrete()), c.etapes);
    }
}

} // namespace
