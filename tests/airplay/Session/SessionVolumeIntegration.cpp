// The volume of an AirPlay 2 session against the test receiver: volumes set while playing and paused, the
// requests refused without a word to the speaker, the starting volume (under silence for a speaker read by
// GET_PARAMETER), and the close that gives the speaker back its own volume, on its connection, by a read
// of its own, or through a fallback session, or leaves a volume somebody else set.

#include "BancSession.hpp"
#include "EnceinteDeTest.hpp"

#include "airplay/Session/SessionEnceinte.hpp"
#include "fondation/Tache.hpp"
#include "tests/commun/Boucle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AuralinAirPlay {
// Failures show the outcome in words.
void PrintTo(const SessionVolumeFinal& v, std::ostream* sortie) {
    *sortie << v.description();
}
} // namespace AuralinAirPlay

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using Essais::Banc;
using Essais::noms;

namespace {

// The values of the volumes the receiver was asked for, in order, as the request bodies wrote them.
std::vector<std::string> volumesDemandes(const std::vector<std::string>& journal) {
    // The text after the prefix is kept as it stands, so the tests compare the exact form sent,
    // such as -12.500000, and not a parsed number.
    std::vector<std::string> resultat;
    const std::string prefixe = "volume demande ";
    for (const auto& ligne : journal)
        if (ligne.starts_with(prefixe)) resultat.push_back(ligne.substr(prefixe.size()));
    return resultat;
}

// Counts by prefix, so the choice of prefix matters: "audio seq=" and "audio refuse" tell apart
// two kinds of lines that both begin with "audio". The cast turns the signed count into the
// unsigned type the expectations use.
std::size_t compte(const std::vector<std::string>& journal, const std::string& debut) {
    return static_cast<std::size_t>(
        std::ranges::count_if(journal, [&](const auto& l) { return l.starts_with(debut); }));
}

// Sets a starting volume and four more, one of them while paused, then checks three views of the
// same run: the close's result, the report and what the receiver journaled.
TEST(SessionVolumeIntegration, RegleLeVolumeEnLectureEtEnPauseEtLeRendALaFin) {
    Banc banc;
    RecepteurAirPlay2 recepteur;
    auto session = banc.session(recepteur.port());
    SessionBilan bilan;
    // The starting value differs from the expected outcome, so a close that assigned nothing would
    // not pass for a restored volume.
    SessionVolumeFinal final = SessionVolumeFinal::nonTouche();
    std::optional<ErreurAirPlay> apres;
    AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
        co_await session->ouvre(-12.5);
        // -35 lies below the floor and goes out as -144, the mute value, while the -30 asked
        // further down goes out unchanged.
        co_await session->regleVolume(-35);
        co_await session->pause();
        // Asked during the pause, and above the top of the scale: 3 is sent as 0.
        co_await session->regleVolume(3);
        co_await session->reprend();
        // Level 0 is mute as well, so the journal shows -144 a second time.
        co_await session->regleVolumeNiveau(0);
        co_await session->regleVolume(-30);
        final = co_await session->ferme();
        // After the close the request must fail locally. It adds nothing to the count of volumes
        // asked, which stays at 5.
        apres = co_await AuralinTests::echecDe(session->regleVolume(-10));
        bilan = co_await session->bilan();
    }());
    EXPECT_EQ(final, SessionVolumeFinal::remis(-20, false));
    EXPECT_EQ(bilan.volumeFinal, final);
    EXPECT_EQ(apres, ErreurAirPlay::etatInvalide("volume réglé hors d'une session ouverte"));
    EXPECT_EQ(bilan.volumeOrigineDecibels, -20);
    // The last volume set on request, not the -20 written by the give-back, which the report holds
    // apart as the final volume.
    EXPECT_EQ(bilan.volumeRegleDecibels, -30);
    EXPECT_EQ(bilan.volumesDemandes, 5);
    EXPECT_FALSE(bilan.volumeLuParParametre);
    EXPECT_TRUE(bilan.teardownAcquitte);
    const auto etapes = noms(bilan.etapes);
    // The give-back has a step name of its own, so this count covers the starting volume and the
    // four later requests only.
    EXPECT_EQ(std::ranges::count(etapes, "SET_PARAMETER volume"), 5);
    EXPECT_EQ(std::ranges::count(etapes, "SET_PARAMETER volume (remise)"), 1);
    // The give-back comes before the goodbye.
    EXPECT_LT(std::ranges::find(etapes, "SET_PARAMETER volume (remise)"),
              std::ranges::find(etapes, "TEARDOWN"));
    const auto journal = recepteur.arrete();
    // Below the floor is mute, above the top is the top.
    EXPECT_EQ(volumesDemandes(journal),
              (std::vector<std::string>{"-12.500000", "-144.000000", "0.000000", "-144.000000", "-30.000000",
                                        "-20.000000"}));
}

// Covers the refusals that must be decided before anything is sent: a session not yet open, and
// values that are not finite.
TEST(SessionVolumeIntegration, UnVolumeRefuseNEnvoieRien) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Banc banc;
    RecepteurAirPlay2 recepteur;
    auto session = banc.session(recepteur.port());
    std::vector<std::optional<ErreurAirPlay>> erreurs;
    std::vector<SessionVolumeFinal> fermetures;
    AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
        // A separate session that is never opened. Closing it must work and report an untouched
        // volume.
        auto jamaisOuverte = banc.session(recepteur.port());
        fermetures.push_back(co_await jamaisOuverte->ferme());
        erreurs.push_back(co_await AuralinTests::echecDe(session->regleVolume(-10)));
        co_await session->ouvre(std::nullopt);
        erreurs.push_back(co_await AuralinTests::echecDe(session->regleVolume(nan)));
        // The sign of the NaN must not show in the error: both requests are expected to give the
        // text "nan", whereas printing a negative NaN can give "-nan".
        erreurs.push_back(co_await AuralinTests::echecDe(session->regleVolumeNiveau(-nan)));
        // Never asked for a volume: nothing to give back.
        fermetures.push_back(co_await session->ferme());
        // Closing again is allowed and gives the same outcome as the first close.
        fermetures.push_back(co_await session->ferme());
    }());
    const auto horsSession = ErreurAirPlay::etatInvalide("volume réglé hors d'une session ouverte");
    EXPECT_EQ(erreurs, (std::vector<std::optional<ErreurAirPlay>>{
                           horsSession, ErreurAirPlay::etatInvalide("volume non fini : nan"),
                           ErreurAirPlay::etatInvalide("volume non fini : nan")}));
    // Three closes, one outcome: the session never opened, the one opened without setting a
    // volume, and the second close of that one.
    EXPECT_EQ(fermetures, std::vector<SessionVolumeFinal>(3, SessionVolumeFinal::nonTouche()));
    EXPECT_TRUE(volumesDemandes(recepteur.arrete()).empty());
}

TEST(SessionVolumeIntegration, UnVolumeRefuseParLEnceinteResteCompteSansEtreRegle) {
    Banc banc;
    // The receiver answers SET_PARAMETER with a 500, so both the requested volume and the
    // give-back at the close are turned down.
    RecepteurAirPlay2 recepteur({"--statut", "SET_PARAMETER=500"});
    auto session = banc.session(recepteur.port());
    std::optional<ErreurAirPlay> erreur;
    SessionBilan bilan;
    AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
        co_await session->ouvre(std::nullopt);
        erreur = co_await AuralinTests::echecDe(session->regleVolume(-10));
        co_await session->ferme();
        bilan = co_await session->bilan();
    }());
    EXPECT_EQ(erreur, ErreurAirPlay::erreurInterne("SET_PARAMETER"));
    // A volume is counted once it is asked of the speaker, but recorded as set only when the
    // speaker accepts it. Here that gives a count of 1 and no set volume.
    EXPECT_EQ(bilan.volumesDemandes, 1);
    EXPECT_FALSE(bilan.volumeRegleDecibels);
    // The speaker kept its own volume: the refused give-back is made up for by a read of its own.
    EXPECT_EQ(bilan.volumeFinal, SessionVolumeFinal::remis(-20, false));
}

TEST(SessionVolumeIntegration, SansVolumeDOrigineLaSessionNeRegleAucunVolume) {
    // Neither the speaker's information nor GET_PARAMETER gives a volume, so the session has no
    // original value to return to.
    const std::vector<std::string> options{"--volume-info", "absent", "--statut", "GET_PARAMETER=404"};
    Banc banc;
    RecepteurAirPlay2 recepteur(options);
    auto session = banc.session(recepteur.port());
    std::optional<ErreurAirPlay> refus;
    SessionBilan bilan;
    AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
        // Opening without a starting volume succeeds all the same: the missing original matters
        // only once a volume is asked for.
        co_await session->ouvre(std::nullopt);
        refus = co_await AuralinTests::echecDe(session->regleVolume(-10));
        co_await session->ferme();
        bilan = co_await session->bilan();
    }());
    EXPECT_EQ(refus,
              ErreurAirPlay::etatInvalide("volume d'origine illisible : la session ne règle pas un volume "
                                          "qu'elle ne saura pas remettre"));
    EXPECT_EQ(bilan.volumeFinal, SessionVolumeFinal::nonTouche());

    Banc autreBanc;
    RecepteurAirPlay2 autre(options);
    auto ouverte = autreBanc.session(autre.port());
    std::optional<ErreurAirPlay> echec;
    AuralinTests::execute(autreBanc.io, [&]() -> asio::awaitable<void> {
        // The same speaker with a starting volume: the opening itself fails, because the session
        // would have to change a volume it could not restore.
        echec = co_await AuralinTests::echecDe(ouverte->ouvre(-10));
        bilan = co_await ouverte->bilan();
    }());
    EXPECT_EQ(echec, ErreurAirPlay::volumeIllisible());
    // The search goes by step name, through the projection on nom. The step must carry the same
    // error as the opening, so that the report tells where it stopped.
    const auto volume = std::ranges::find(bilan.etapes, "volume", &SessionEtape::nom);
    ASSERT_NE(volume, bilan.etapes.end());
    EXPECT_EQ(volume->erreur, ErreurAirPlay::volumeIllisible());
    // Neither receiver may have been asked for a volume: not by the refused request, nor by the
    // failed opening.
    EXPECT_TRUE(volumesDemandes(recepteur.arrete()).empty());
    EXPECT_TRUE(volumesDemandes(autre.arrete()).empty());
}

TEST(SessionVolumeIntegration, LeVolumeDeDepartSousSilenceRelitLOrigineEnLecture) {
    Banc banc;
    // Without a volume in the speaker's information, the original has to be read by GET_PARAMETER,
    // which brings in the silence steps checked below.
    RecepteurAirPlay2 recepteur({"--volume-info", "absent"});
    auto session = banc.session(recepteur.port());
    SessionBilan bilan;
    AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
        co_await session->ouvre(-12.5);
        // Taken before the close, so that the opening's steps are still the last ones in the
        // report.
        bilan = co_await session->bilan();
        co_await session->ferme();
    }());
    const auto etapes = noms(bilan.etapes);
    const std::vector<std::string> volume{"GET_PARAMETER volume", "silence avant le volume",
                                          "SET_PARAMETER volume", "silence jusqu'au volume appliqué"};
    // Fatal, because the iterator four places before the end is valid only if there are that many
    // steps.
    ASSERT_GE(etapes.size(), volume.size());
    // The order matters: the original is read before the new volume is sent, and silence is played
    // both before the change and until it is applied.
    EXPECT_EQ(std::vector(etapes.end() - 4, etapes.end()), volume);
    EXPECT_TRUE(bilan.volumeLuParParametre);
    EXPECT_EQ(bilan.volumeOrigineDecibels, -20);
    EXPECT_EQ(bilan.volumeRegleDecibels, -12.5);
    // The silence goes out as session blocks, which the stream counts apart from the engine's.
    EXPECT_GT(bilan.audio.silences, 0);
    const auto journal = recepteur.arrete();
    // The silence reached the speaker, opened with the stream key.
    EXPECT_GT(compte(journal, "audio seq="), 0u);
    EXPECT_EQ(compte(journal, "audio refuse"), 0u);
}

TEST(SessionVolumeIntegration, UnVolumeDeDepartQueLEnceinteNAppliquePasFaitEchouerLOuverture) {
    Banc banc;
    // The receiver takes the request but keeps its volume, so an accepted SET_PARAMETER is not
    // enough for the opening to succeed.
    RecepteurAirPlay2 recepteur({"--volume-comportement", "ignore"});
    auto session = banc.session(recepteur.port());
    std::optional<ErreurAirPlay> echec;
    SessionBilan bilan;
    AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
        echec = co_await AuralinTests::echecDe(session->ouvre(-12.5));
        bilan = co_await session->bilan();
    }());
    EXPECT_EQ(echec, ErreurAirPlay::volumeNonApplique());
    ASSERT_FALSE(bilan.etapes.empty());
    // The step that checks the result must show in the report, beside the error that the caller
    // receives.
    const auto echouee = std::ranges::find(bilan.etapes, "volume appliqué", &SessionEtape::nom);
    EXPECT_NE(echouee, bilan.etapes.end());
}

// How the session ends before its close.
enum class Fin { aucune, connexionCoupee };

// Each row sets one volume, may cut the connection, then closes. It checks together the outcome,
// the volume found changed elsewhere, the number of sessions and the exact volumes sent.
TEST(SessionVolumeIntegration, LaFermetureRendLeVolumeDOrigineSelonCeQuElleTrouve) {
    struct Cas {
        std::string nom;
        std::vector<std::string> options;
        // The cut comes from the session's side; a speaker that hangs up is set through the
        // receiver's options instead.
        Fin fin;
        SessionVolumeFinal attendu;
        // Session SETUPs the receiver took: a second one is the fallback's.
        std::size_t sessions;
        // The volumes journaled over the whole row, those of a fallback session included.
        std::vector<std::string> demandes;
        // When false, the close leaves the session's volume in place: the row that uses it expects
        // -144 to stay and no second request.
        bool rendVolume = true;
        // The volume found at the close when it is neither the original nor the session's own. It
        // is left as it is, so the outcome carries the same value.
        std::optional<double> changeAilleurs = std::nullopt;
    };
    // The session asks for -40, which goes out as -144. The rows therefore begin with that value,
    // except the last two, where the speaker hangs up on the request and no volume is journaled. A
    // following -20 is the give-back, sent on the same connection when there is one session and by
    // the fallback when there are two.
    const Cas table[] = {
        {"rendu sur place, lu par /info",
         {},
         Fin::aucune,
         SessionVolumeFinal::remis(-20, false),
         1,
         {"-144.000000", "-20.000000"}},
        {"rendu sur place sous silence, lu par GET_PARAMETER",
         {"--volume-info", "absent"},
         Fin::aucune,
         SessionVolumeFinal::remis(-20, false),
         1,
         {"-144.000000", "-20.000000"}},
        {"laissé sans être rendu",
         {},
         Fin::aucune,
         SessionVolumeFinal::laisse(-144),
         1,
         {"-144.000000"},
         false},
        {"changé ailleurs",
         {"--volume-comportement", "autre:-10"},
         Fin::aucune,
         SessionVolumeFinal::laisse(-10),
         1,
         {"-144.000000"},
         true,
         -10},
        // Read outside the session, a volume that is none of the session's is left, without a fallback.
        {"connexion coupée, changé ailleurs hors session",
         {"--volume-comportement", "autre:-10"},
         Fin::connexionCoupee,
         SessionVolumeFinal::laisse(-10),
         1,
         {"-144.000000"},
         true,
         -10},
        {"connexion coupée, rendu par secours",
         {},
         Fin::connexionCoupee,
         SessionVolumeFinal::remis(-20, true),
         2,
         {"-144.000000", "-20.000000"}},
        {"connexion coupée, le secours trouve un autre volume",
         {"--volume-info", "absent", "--volume-ailleurs", "-7"},
         Fin::connexionCoupee,
         SessionVolumeFinal::laisse(-7),
         2,
         {"-144.000000"},
         true,
         -7},
        {"connexion coupée, secours refusé",
         {"--refuse-sessions-suivantes", "453"},
         Fin::connexionCoupee,
         SessionVolumeFinal::nonRemis(-20),
         1,
         {"-144.000000"}},
        // The speaker closed the connection on the volume, before applying it: a read of its own shows the
        // original volume still there.
        {"fermée par l'enceinte, origine lue hors session",
         {"--ferme", "SET_PARAMETER"},
         Fin::aucune,
         SessionVolumeFinal::remis(-20, false),
         1,
         {}},
        // Read by GET_PARAMETER there is nothing to read outside the session, and a speaker that ended the
        // playback itself gets no fallback.
        {"fermée par l'enceinte, pas de secours",
         {"--volume-info", "absent", "--ferme", "SET_PARAMETER"},
         Fin::aucune,
         SessionVolumeFinal::nonRemis(-20),
         1,
         {}},
    };
    for (const auto& cas : table) {
        SCOPED_TRACE(cas.nom);
        // A new bench and receiver for each row, so that no journal or volume carries over to the
        // next.
        Banc banc;
        RecepteurAirPlay2 recepteur(cas.options);
        auto session = banc.session(recepteur.port());
        SessionVolumeFinal final = SessionVolumeFinal::nonTouche();
        SessionBilan bilan;
        AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
            co_await session->ouvre(std::nullopt);
            // The error is collected but not checked, because the rows where the speaker hangs up
            // on SET_PARAMETER make this call fail. Letting it escape would skip the close under
            // test.
            co_await AuralinTests::echecDe(session->regleVolume(-40));
            // Cut after the volume was set, so the close has something to give back and no
            // connection to do it on.
            if (cas.fin == Fin::connexionCoupee) co_await session->coupeConnexion();
            final = co_await session->ferme(cas.rendVolume);
            bilan = co_await session->bilan();
        }());
        EXPECT_EQ(final, cas.attendu);
        // The report must agree with what the close returned to its caller.
        EXPECT_EQ(bilan.volumeFinal, cas.attendu);
        EXPECT_EQ(bilan.volumeChangeAilleursDecibels, cas.changeAilleurs);
        const auto journal = recepteur.arrete();
        // Only accepted session SETUPs count, so a refused fallback leaves this at 1, the same as
        // a row that tries none.
        EXPECT_EQ(compte(journal, "setup-session timingProtocol"), cas.sessions);
        EXPECT_EQ(volumesDemandes(journal), cas.demandes);
    }
}

// Runs a volume request and two closes against one session at the same time. The order in which
// they get their turn is left open, and the checks hold for each order.
TEST(SessionVolumeIntegration, DeuxFermeturesPendantUnVolumeNeDisentAuRevoirQuUneFois) {
    Banc banc;
    RecepteurAirPlay2 recepteur;
    auto session = banc.session(recepteur.port());
    std::optional<ErreurAirPlay> volume;
    SessionVolumeFinal premiere = SessionVolumeFinal::nonTouche();
    SessionVolumeFinal seconde = SessionVolumeFinal::nonTouche();
    AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
        co_await session->ouvre(std::nullopt);
        // Sets a volume beforehand, so that the closes have an original to restore whatever
        // becomes of the concurrent request.
        co_await session->regleVolume(-25);
        // This task and the next run on the bench's executor beside the main coroutine, and their
        // results are collected after its own close.
        auto reglage = Auralin::lance(banc.io.get_executor(),
                                      [session]() -> asio::awaitable<std::optional<ErreurAirPlay>> {
                                          co_return co_await AuralinTests::echecDe(session->regleVolume(-15));
                                      });
        auto autre =
            Auralin::lance(banc.io.get_executor(), [session]() -> asio::awaitable<SessionVolumeFinal> {
                co_return co_await session->ferme();
            });
        premiere = co_await session->ferme();
        seconde = co_await autre.resultat();
        volume = co_await reglage.resultat();
    }());
    EXPECT_EQ(premiere, SessionVolumeFinal::remis(-20, false));
    // Both callers get the outcome of a single close: the second neither restores again nor
    // reports an untouched volume.
    EXPECT_EQ(seconde, premiere);
    // The volume asked as the close began either went out before it or was refused, never after the goodbye.
    const auto journal = recepteur.arrete();
    EXPECT_EQ(compte(journal, "teardown"), 1u);
    const auto demandes = volumesDemandes(journal);
    // Fatal, since reading the last element below needs at least one.
    ASSERT_FALSE(demandes.empty());
    // The give-back must be the last volume the speaker gets: a -15 arriving after it would leave
    // the speaker on the session's volume.
    EXPECT_EQ(demandes.back(), "-20.000000");
    // An empty optional means that the request went through before the close took over. If it
    // failed, the one accepted reason is that the session was no longer open.
    if (volume) {
        EXPECT_EQ(volume->cas(), ErreurAirPlay::Cas::etatInvalide);
    }
}

} // namespace
