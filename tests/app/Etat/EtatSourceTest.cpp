// The choice of the followed app and the bridge to the now-playing tracker, on virtual time: the last player
// to start wins, the forced choice, apps playing on another device, the player commands and what the log
// tells of what plays.

#include "tests/app/Etat/BancEtat.hpp"

#include "fondation/Tache.hpp"

#include <chrono>

using namespace std::chrono_literals;
using Auralin::AppSuivie;
using Auralin::SourceCapture;

namespace AuralinTests {
namespace {

// Fixture for the source tests. The two constants are compared with what etat->source() returns;
// clients() plays the part of the sound server's list, and lecteurs the part of what the players
// say about themselves.
class EtatSource : public BancEtat {
protected:
    const SourceCapture spotify = SourceCapture::app(AppSuivie::spotify);
    const SourceCapture musique = SourceCapture::app(AppSuivie::musique);

    // Runs one of the state's coroutines on the virtual clock, so a test can check its outcome on
    // the next line. The awaitable can only be moved, hence the std::move.
    void execute(asio::awaitable<void> operation) { temps.execute(std::move(operation)); }
};

// Each clients() call gives the whole list anew: Musique alone is chosen, Spotify joins 2 s later
// and takes over as the later start, then Spotify falls silent and the choice goes back to
// Musique.
TEST_F(EtatSource, LaDerniereAppACommencerDevientLaSource) {
    cree();
    lance();
    clients({});
    // With no app heard since launch there is no source at all, unlike at the end of the test,
    // where an empty list keeps the one already chosen.
    EXPECT_EQ(etat->source(), std::nullopt);
    clients({{2, "rhythmbox"}});
    // Separates the two starts on the clock. Spotify also wins a tie, as the next test shows, so
    // without this gap the test could not tell a later start from the fixed order.
    temps.avance(2s);
    clients({{2, "rhythmbox"}, {1, "spotify"}});
    EXPECT_EQ(etat->source(), spotify);
    // Spotify stays in the list with its output marked as not playing, which is why the log line
    // can name it as the app that went quiet.
    clients({{2, "rhythmbox"}, {1, "spotify", false}});
    EXPECT_EQ(etat->source(), musique);
    // Nothing plays any more: the source stays.
    clients({});
    EXPECT_EQ(etat->source(), musique);
    // Three lines for three changes of source: the last, empty list changes nothing and so logs
    // nothing.
    EXPECT_EQ(
        lignesQui("source : "),
        (std::vector<std::string>{
            "source : com.apple.Music (automatique : la seule qui joue)",
            "source : com.spotify.client (automatique : la dernière à avoir commencé parmi 2 qui jouent)",
            "source : com.apple.Music (automatique : la seule qui joue, « com.spotify.client » se tait)"}));
}

// Both apps arrive in a single list with Musique first, yet Spotify wins: the position in the list
// does not settle a tie, the order of the apps does.
TEST_F(EtatSource, DeuxAppsVuesEnMemeTempsDepartageesParLeurOrdre) {
    cree();
    lance();
    clients({{2, "rhythmbox"}, {1, "spotify"}});
    EXPECT_EQ(etat->source(), spotify);
}

TEST_F(EtatSource, UneAppQuiSeDitEnPauseNeJouePasMemeSiElleSort) {
    lecteurs.etatsLus[AppEnEcoute::spotify] = "Paused";
    lecteurs.ouvre(AppEnEcoute::spotify, 10);
    cree();
    lance();
    clients({{1, "spotify"}, {2, "rhythmbox"}});
    // Musique has said nothing: its sound is enough. Spotify's open output is not, once it said it paused.
    EXPECT_EQ(etat->source(), musique) << journal();
    EXPECT_EQ(etat->lectureDite(spotify), Auralin::LectureDite::pause);
    EXPECT_EQ(etat->lectureDite(musique), std::nullopt);
    using Lecture = Auralin::Etat::LectureDeSource;
    // The three fields are the verdict, what the app said, and whether its sound comes out.
    // Spotify sounds but said pause, so the verdict is false; Musique sounds and said nothing, so
    // it is true; Podcasts has neither.
    EXPECT_EQ(etat->lecture(spotify), (Lecture{false, "pause", true}));
    EXPECT_EQ(etat->lecture(musique), (Lecture{true, std::nullopt, true}));
    EXPECT_EQ(etat->lecture(SourceCapture::app(AppSuivie::podcasts)), (Lecture{false, std::nullopt, false}));
}

TEST_F(EtatSource, ForcerUneSourcePuisRevenirAuChoixAutomatique) {
    cree();
    lance();
    // A refused source must leave the mode untouched: it is still automatic afterwards, with only
    // a log line to show for the request.
    execute(etat->forceSource(SourceCapture::processus(412)));
    EXPECT_TRUE(
        ecrite("source : processus 412 refusé (build de sortie : seules les apps suivies peuvent être "
               "captées)"));
    EXPECT_TRUE(etat->modeSource().estAutomatique());

    // Nothing is playing yet, so this also shows that a forced source is taken without waiting for
    // sound. The choice is stored in the preferences under the app's identifier.
    execute(etat->forceSource(musique));
    EXPECT_EQ(etat->modeSource(), Auralin::ModeSource::forcee(musique));
    EXPECT_EQ(etat->source(), musique);
    EXPECT_EQ(preferences->source(), "com.apple.Music");
    EXPECT_TRUE(ecrite("source : com.apple.Music (forcée)"));

    // Spotify starts while Musique is forced: its start is noted, and wins at once on the way back.
    clients({{1, "spotify"}});
    EXPECT_EQ(etat->source(), musique);
    execute(etat->forceSource(std::nullopt));
    EXPECT_TRUE(etat->modeSource().estAutomatique());
    // Going back to automatic also erases the stored choice, so no forced source is left in the
    // preferences.
    EXPECT_EQ(preferences->source(), std::nullopt);
    EXPECT_EQ(etat->source(), spotify);
    EXPECT_EQ(lignesQui("source : ").back(),
              "source : com.spotify.client (automatique : la seule qui joue, « com.apple.Music » se tait)");

    // Once the state has quit, a forced choice is ignored: the mode stays automatic.
    quitte();
    execute(etat->forceSource(musique));
    EXPECT_TRUE(etat->modeSource().estAutomatique());
}

TEST_F(EtatSource, UneAppQuiSeDitEnLectureSansSonIciJoueAilleursApresDeuxSecondes) {
    lecteurs.etatsLus[AppEnEcoute::spotify] = "Playing";
    lecteurs.ouvre(AppEnEcoute::spotify, 10);
    cree();
    lance();
    clients({});
    // The threshold is 2 s of saying it plays without sound: 1.5 s is still too early, and the
    // further second brings the total to 2.5 s, past it.
    temps.avance(1500ms);
    EXPECT_FALSE(etat->joueSurUnAutreAppareil(AppSuivie::spotify));
    temps.avance(1s);
    EXPECT_TRUE(etat->joueSurUnAutreAppareil(AppSuivie::spotify));
    EXPECT_TRUE(
        ecrite("en écoute : « com.spotify.client » se dit en lecture sans sortir de son sur cet ordinateur "
               "depuis 2.00 s : joue sur un autre appareil (ni source, ni lecture en cours)"))
        << journal();
    // It says it plays, yet it does not play here.
    const auto suivie = etat->lectureSuivie(AppSuivie::spotify);
    // The inner triple is the reading itself: not playing here, says it plays, no sound out. The
    // outer true marks the app as playing on another device.
    EXPECT_EQ(suivie, (Auralin::Etat::LectureSuivie{{false, "joue", false}, true}));
    // Its sound heard here: it leaves at the next pass.
    clients({{1, "spotify"}});
    temps.avance(500ms);
    EXPECT_FALSE(etat->joueSurUnAutreAppareil(AppSuivie::spotify));
    EXPECT_TRUE(ecrite("en écoute : « com.spotify.client » ne joue plus sur un autre appareil"));
}

TEST_F(EtatSource, CeQueLAppDitEtCeQuiSortDonnentLaLectureEnCours) {
    cree();
    lance();
    clients({{1, "spotify"}});
    // The player opens only after its sound was heard, so the first verdict rests on sound alone.
    lecteurs.ouvre(AppEnEcoute::spotify, 10);
    lecteurs.notifie(AppEnEcoute::spotify, "Playing");
    temps.avance(1s);
    EXPECT_TRUE(etat->lectureEnCours());
    // Still said to play, but no sound comes out here any more.
    clients({});
    EXPECT_FALSE(etat->lectureEnCours());
    clients({{1, "spotify"}});
    lecteurs.notifie(AppEnEcoute::spotify, "Paused");
    temps.avance(1s);
    // A line is written when the verdict changes, not at each event. The Playing notification adds
    // none, since the app already counted as playing; losing the sound, getting it back and the
    // pause each add one.
    EXPECT_EQ(lignesQui("lecture : "),
              (std::vector<std::string>{
                  "lecture : « com.spotify.client » sort du son",
                  "lecture : « com.spotify.client » ne joue pas sur cet ordinateur (dite en lecture par l'app, "
                  "aucun son sorti)",
                  "lecture : « com.spotify.client » joue (dite en lecture par l'app, et sort du son)",
                  "lecture : « com.spotify.client » ne joue plus (dite en pause par l'app)"}))
        << journal();
}

TEST_F(EtatSource, LesLignesDuSuiviVontAuJournal) {
    // Found open at the start: the tracker's line of its first read, then that of its notification.
    lecteurs.ouvre(AppEnEcoute::musique, 20);
    cree();
    lance();
    lecteurs.notifie(AppEnEcoute::musique, "Paused");
    temps.avance(1s);
    EXPECT_EQ(lignesQui("en écoute (évènement) : "),
              (std::vector<std::string>{"en écoute (évènement) : apple-events musique",
                                        "en écoute (évènement) : notification musique pause [Player State:texte]"}))
        << journal();
}

TEST_F(EtatSource, LesCommandesAuLecteurEtLeursRefus) {
    cree();
    lance();
    execute(etat->pauseLecture());
    EXPECT_EQ(etat->erreurEnEcoute(), Auralin::ErreurEnEcoute::rienNeJoue());
    EXPECT_TRUE(ecrite("en écoute : pause refusée, rien ne joue"));

    lecteurs.ouvre(AppEnEcoute::musique, 20);
    lecteurs.notifie(AppEnEcoute::musique, "Playing");
    temps.avance(2s);
    execute(etat->reprendLecture());
    // A command that succeeds clears the error left by the refused pause.
    EXPECT_EQ(etat->erreurEnEcoute(), std::nullopt);
    EXPECT_TRUE(ecrite("en écoute : reprise envoyée"));
    lecteurs.refusCommandes = Auralin::ErreurEnEcoute::delaiDepasse(AppEnEcoute::musique);
    execute(etat->suivant());
    EXPECT_EQ(etat->erreurEnEcoute(), lecteurs.refusCommandes);
    EXPECT_TRUE(ecrite("en écoute : suivant refusée, « com.apple.Music » ne répond pas"));
    // The pause is absent because it was refused before reaching a player, while the next-track
    // command is present: it was sent, and the player's refusal came back.
    EXPECT_EQ(lecteurs.commandes, (std::vector<std::pair<Auralin::CommandeAE, AppEnEcoute>>{
                                      {Auralin::CommandeAE::lecture, AppEnEcoute::musique},
                                      {Auralin::CommandeAE::suivant, AppEnEcoute::musique}}));
}

TEST_F(EtatSource, LeJournalDeCeQuiJoueNeMontreQueDesLongueurs) {
    lecteurs.ouvre(AppEnEcoute::musique, 20);
    cree();
    lance();
    lecteurs.notifie(AppEnEcoute::musique, "Playing", "Hey Jude");
    temps.avance(1s);
    // The same length again: nothing new to log.
    lecteurs.notifie(AppEnEcoute::musique, "Playing", "Let It B");
    temps.avance(1s);
    // Both titles have 8 characters and so give the same text, which is why one line is expected
    // for two notifications.
    EXPECT_EQ(
        lignesQui("en écoute : com.apple.Music"),
        std::vector<std::string>{"en écoute : com.apple.Music, joue, pilotage autorise, titre ‹8 car.›, "
                                 "artiste null, album null, pochette aucune"})
        << journal();
    // Searches the whole journal, not just the now-playing lines, so a title leaking through
    // another message fails the test too.
    for (const auto& ligne : lignes) {
        EXPECT_EQ(ligne.find("Jude"), std::string::npos) << ligne;
        EXPECT_EQ(ligne.find("Let"), std::string::npos) << ligne;
    }
}

TEST_F(EtatSource, LAppCapteeEstImposeeAuSuiviPuisRendueAuChoixAutomatique) {
    cree();
    // Before launch there is no choice to report, which is distinct from the automatic choice that
    // follows it.
    EXPECT_EQ(etat->choixEnEcoute(), std::nullopt);
    lance();
    EXPECT_EQ(etat->choixEnEcoute(), Auralin::ChoixSourceEnEcoute::automatique());
    // Capture needs both a room that is on and an app that plays. Turning the room off below is
    // enough to end it, although Musique still plays, and the tracker then gets its automatic
    // choice back.
    envoi->publieEtats({{Id("SALON"), AuralinAirPlay::EtatEnceinte::allumee(0.5)}});
    clients({{2, "rhythmbox"}});
    ASSERT_TRUE(jusqua([&] { return etat->sourceCapturee() == musique; })) << journal();
    EXPECT_EQ(etat->choixEnEcoute(), Auralin::ChoixSourceEnEcoute::forcee(AppEnEcoute::musique));
    envoi->publieEtats({});
    ASSERT_TRUE(jusqua([&] { return !etat->sourceCapturee(); })) << journal();
    EXPECT_TRUE(etat->suiviEnEcoute()->choixSource().estAutomatique());
    EXPECT_EQ(lignesQui("en écoute : source "),
              (std::vector<std::string>{"en écoute : source imposée « com.apple.Music » (l'app captée)",
                                        "en écoute : source automatique (aucune app suivie captée)"}));
}

TEST_F(EtatSource, LesAutorisationsMontrees) {
    cree();
    EXPECT_EQ(etat->autorisations().reseauLocal, Auralin::AutorisationReseauLocal::enAttente);
    lance();
    // After 11 s without a single speaker the refusal is only presumed; the first speaker seen
    // overturns it and proves access was granted.
    temps.avance(11s);
    EXPECT_EQ(etat->autorisations().reseauLocal, Auralin::AutorisationReseauLocal::probablementRefusee);
    envoi->publieEnceintes({enceinte(Id("SALON"), "Salon")});
    temps.executePrets();
    EXPECT_EQ(etat->autorisations().reseauLocal, Auralin::AutorisationReseauLocal::accordee);
    EXPECT_EQ(etat->autorisations().pilotage, Auralin::AutorisationPilotage::sansObjet());
}

} // namespace
} // namespace AuralinTests
