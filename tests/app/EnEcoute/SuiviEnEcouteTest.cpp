// The now-playing tracker on virtual time, against scripted players: which player is the source, what it
// shows, the reads it starts and when, the answers it drops, and its exact event lines.

#include "app/EnEcoute/CodeQuatreCaracteres.hpp"
#include "app/EnEcoute/SuiviEnEcoute.hpp"
#include "tests/app/EnEcoute/Affichage.hpp"
#include "tests/app/EnEcoute/EchecEnEcoute.hpp"
#include "tests/app/EnEcoute/ServicesEnEcouteFaux.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <chrono>

using namespace Auralin;
using namespace std::chrono_literals;
using AuralinTests::ServicesEnEcouteFaux;
using AuralinTests::TempsVirtuel;

namespace {

constexpr auto spotify = AppEnEcoute::spotify;
constexpr auto musique = AppEnEcoute::musique;
constexpr auto podcasts = AppEnEcoute::podcasts;

// The state code ends in a capital P. The paused model further down differs only in that last
// letter's case. Artist and album are fixed to "Artiste" and "Album", so a notification meant for
// the same track has to repeat these two words. The artwork starts as `rien`; a test that needs
// one sets it after this call.
ServicesEnEcouteFaux::Modele joue(std::string titre, std::optional<std::string> identifiant = std::nullopt) {
    return {codeQuatre("kPSP"), std::move(titre), "Artiste", "Album", std::move(identifiant), ValeurAE::rien()};
}

class SuiviEnEcouteTest : public testing::Test {
protected:
    // Players and models set before this call are what the tracker finds in its first reading. The
    // fake posts that reading to the executor, so the two callbacks, though attached after `cree`,
    // still receive the startup lines and publications. Advancing by zero then runs the first
    // reading, and the opening reads that are not held.
    void demarre(ChoixSourceEnEcoute choix = ChoixSourceEnEcoute::automatique(), bool surveilleSortie = false) {
        suivi = SuiviEnEcoute::cree(temps.executeur(), faux.services(), choix, surveilleSortie);
        suivi->surEvenement = [this](const std::string& ligne) { lignes.push_back(ligne); };
        suivi->surPublication = [this](const PublicationEnEcoute& publication) {
            publications.push_back(publication);
        };
        temps.avance(Duree::zero());
    }

    // Tests that loop over cases also call this between two trackers, hence the null check. The
    // tracker is stopped and dropped first, then the loop runs once more, so that coroutines which
    // still hold timers or callbacks end while the clock, the fake and the vectors exist.
    void TearDown() override {
        if (suivi) suivi->arrete();
        suivi.reset();
        temps.avance(Duree::zero());
    }

    std::optional<AppEnEcoute> appSource() const {
        const auto& source = suivi->etat().source();
        return source ? std::optional(source->app) : std::nullopt;
    }
    // An app missing from the map has told nothing about its playback, which differs from being
    // paused or stopped; the result is then empty.
    std::optional<LectureEnEcoute> lecture(AppEnEcoute app) const {
        const auto trouvee = suivi->lectures().find(app);
        return trouvee == suivi->lectures().end() ? std::nullopt : std::optional(trouvee->second);
    }
    // Instants count from the start of the virtual clock, not from the start of the tracker. A
    // test that has already advanced time must subtract its own starting instant.
    std::vector<Duree> instantsDesLectures() const {
        std::vector<Duree> instants;
        for (const auto& lue : faux.lectures())
            instants.push_back(lue.quand);
        return instants;
    }
    // Runs a command to its end and gives its error.
    template <typename T> std::optional<ErreurEnEcoute> essaie(asio::awaitable<T> operation) {
        std::optional<ErreurEnEcoute> erreur;
        // The operation lives in the closure, not in the coroutine frame, so the closure must
        // outlive the coroutine. That is why it is a named local; `execute` runs the coroutine to
        // its end before the closure goes.
        auto corps = [&erreur, o = std::move(operation)]() mutable -> asio::awaitable<void> {
            erreur = co_await AuralinTests::echecEnEcoute(std::move(o));
        };
        temps.execute(corps());
        return erreur;
    }

    // The declaration order matters: the fake keeps a raw pointer to this clock, so the clock must
    // be built before it and destroyed after it.
    TempsVirtuel temps{TempsVirtuel::Dehors::aucun};
    ServicesEnEcouteFaux faux{temps};
    std::shared_ptr<SuiviEnEcoute> suivi;
    std::vector<std::string> lignes;
    std::vector<PublicationEnEcoute> publications;
};

using Lignes = std::vector<std::string>;

// ---- Players opening and closing ----

TEST_F(SuiviEnEcouteTest, unDemarrageSansLecteurNEcritNiNePublieRien) {
    // The first state already equals `rienNeJoue`, so finding no player changes nothing and gives
    // no publication.
    demarre();
    temps.avance(5s);
    EXPECT_TRUE(lignes.empty());
    EXPECT_TRUE(publications.empty());
    EXPECT_EQ(suivi->etat(), EtatEnEcoute::rienNeJoue());
}

TEST_F(SuiviEnEcouteTest, unLecteurOuvertAuDemarrageEstLuAussitotEtSansNouvelEssai) {
    faux.ouvre(musique, 41);
    // The error is queued before the start, so the opening read takes it. A timeout is retried for
    // a player that opens later, but not for one found at startup: ten seconds on, there is still
    // a single read, made at instant zero.
    faux.echoue(musique, ErreurEnEcoute::delaiDepasse(musique));
    demarre();
    temps.avance(10s);
    EXPECT_EQ(lignes, (Lignes{"demarrage : ouverture musique", "apple-events musique : delai-depasse"}));
    ASSERT_EQ(faux.lectures().size(), 1u);
    EXPECT_EQ(faux.lectures()[0].quand, Duree::zero());
    EXPECT_EQ(faux.lectures()[0].pid, 41);
    EXPECT_EQ(processusOuvert(musique, *suivi), 41);
    EXPECT_TRUE(estOuverte(musique, *suivi));
    EXPECT_FALSE(estOuverte(AppEnEcoute::spotify, *suivi));
    // `ferme` removes the process before the name, so when the tracker hears of the name it finds
    // the process gone and closes the app at once, without the wait that a lingering process
    // causes.
    faux.ferme(musique);
    EXPECT_EQ(processusOuvert(musique, *suivi), std::nullopt);
    EXPECT_FALSE(estOuverte(musique, *suivi));
}

TEST_F(SuiviEnEcouteTest, unLecteurQuiSOuvrePlusTardEstLuApres1sEtReluApres2sSurDelaiSeulement) {
    struct Cas {
        ErreurEnEcoute erreur;
        std::vector<Duree> lectures;
        Lignes lignes;
    };
    // Each row gives the error of the first read, then the instants of the reads counted from the
    // opening, then the exact lines. A timeout gives reads at 1 s and at 1 + 2 = 3 s; the other
    // error ends after the read at 1 s.
    const std::vector<Cas> table{
        {ErreurEnEcoute::delaiDepasse(musique),
         {1s, 3s},
         {"ouverture musique", "apple-events musique : delai-depasse", "apple-events musique : nouvel essai dans 2 s",
          "apple-events musique"}},
        {ErreurEnEcoute::appleEvent(musique, -10000), {1s}, {"ouverture musique", "apple-events musique : apple-event"}},
    };
    for (const auto& cas : table) {
        SCOPED_TRACE(cas.erreur.cle());
        // The old tracker must stop before the fake is replaced. Its callbacks hold the old shared
        // state, while the new fake starts with empty tables and an empty list of reads.
        TearDown();
        lignes.clear();
        faux = ServicesEnEcouteFaux(temps);
        demarre();
        // The clock runs on from case to case: the second one starts at 10 s, so its read at 11 s
        // counts as 1 s once this instant is subtracted.
        const auto debut = temps.ecoule();
        faux.modele(musique) = joue("Titre");
        faux.echoue(musique, cas.erreur);
        faux.ouvre(musique, 41);
        temps.avance(10s);
        std::vector<Duree> instants;
        for (const auto quand : instantsDesLectures())
            instants.push_back(quand - debut);
        EXPECT_EQ(instants, cas.lectures);
        EXPECT_EQ(lignes, cas.lignes);
    }
    // The retry that succeeded made Musique the source, from the read.
    ASSERT_FALSE(publications.empty());
    // Publications are not cleared between cases, so the first one comes from the timeout case.
    // Its delay is zero although the player had opened 3 s earlier.
    EXPECT_EQ(publications.front().cause, "apple-events musique");
    EXPECT_EQ(publications.front().delai, Duree::zero());
}

TEST_F(SuiviEnEcouteTest, unLecteurDontLeNomPartMaisQuiTourneEncoreEstReluChaqueSecondeDixFoisAuPlus) {
    faux.ouvre(spotify, 10);
    demarre();
    lignes.clear();
    const auto debut = temps.ecoule();
    faux.enleveDuBus(spotify);
    temps.avance(9500ms);
    // The line is written when the name goes and again at each check that still finds the process:
    // at 0, 1, 2 and so on up to 9 s, which makes ten lines by 9.5 s.
    const Lignes attente(10, "apps ouvertes : une app dite fermée par le bus de session tourne encore, relue dans 1 s");
    EXPECT_EQ(lignes, attente);
    // Entry 0 of the diagnostic is Spotify and entry 1 is Musique.
    EXPECT_EQ(suivi->diagnostic()[0].ouverte, true);
    // The check at 10 s gives up and closes the app although the process still runs; the fake was
    // not told to end it.
    temps.avance(500ms);
    ASSERT_EQ(lignes.size(), 11u);
    EXPECT_EQ(lignes.back(), "fermeture spotify");
    EXPECT_EQ(temps.ecoule() - debut, 10s);

    // A process that goes meanwhile closes the app at the next check, and the count starts again.
    faux.ouvre(spotify, 11);
    faux.enleveDuBus(spotify);
    // Checks fall at 1 s and 2 s and find the process alive. It ends at 2.5 s, which nothing
    // reports, so the app still counts as open at 2.9 s and closes at the check of 3 s.
    temps.avance(2500ms);
    faux.tue(11);
    temps.avance(400ms);
    EXPECT_TRUE(suivi->diagnostic()[0].ouverte);
    temps.avance(100ms);
    EXPECT_FALSE(suivi->diagnostic()[0].ouverte);
    EXPECT_EQ(lignes.back(), "fermeture spotify");
}

// ---- The source ----

TEST_F(SuiviEnEcouteTest, laSourceEstLeLecteurQuiACommenceAJouerEnDernier) {
    faux.ouvre(spotify, 10);
    faux.ouvre(musique, 20);
    demarre();
    // Both models are empty, so the opening reads told no playback, and these notifications are
    // the first to do so. Musique starts after Spotify and therefore takes the source.
    faux.notifie(spotify, "Playing", "S");
    faux.notifie(musique, "Playing", "M");
    EXPECT_EQ(appSource(), musique);
    // Paused again, Musique stays the source, though Spotify is paused with a track too.
    faux.notifie(spotify, "Paused", "S");
    faux.notifie(musique, "Paused", "M");
    EXPECT_EQ(appSource(), musique);
    EXPECT_EQ(suivi->etat().source()->lecture, LectureEnEcoute::enPause);
}

// A change that the receiver held and merged comes with its first notification's instant: the publication's
// delay counts from there.
TEST_F(SuiviEnEcouteTest, leDelaiDUneNotificationCompteDepuisSaReception) {
    faux.ouvre(spotify, 10);
    demarre();
    // This second keeps the reception instant, 150 ms before now, later than the tracker's start:
    // it falls at 850 ms.
    temps.avance(1s);
    faux.notifie(temps.maintenant() - 150ms, spotify, "Playing", "S");
    temps.avance(Duree::zero());
    ASSERT_FALSE(publications.empty());
    EXPECT_EQ(publications.back().cause, "notification spotify joue");
    EXPECT_EQ(publications.back().delai, 150ms);
}

TEST_F(SuiviEnEcouteTest, deuxLecteursQuiSeMettentAJouerEnsembleDonnentSpotify) {
    faux.ouvre(spotify, 10);
    faux.ouvre(musique, 20);
    demarre();
    // Neither has told its playback: both play by their sound, in one recalculation.
    suivi->noteSortieAudio({"com.spotify.client", "com.apple.Music"});
    EXPECT_EQ(lecture(spotify), LectureEnEcoute::joue);
    EXPECT_EQ(lecture(musique), LectureEnEcoute::joue);
    EXPECT_EQ(appSource(), spotify);
    // The count covers the processes given, not the apps. The words "donnés par l'app" mark a set
    // handed over by the owner; the tracker's own watch writes the line without them.
    EXPECT_EQ(lignes.back(), "sortie audio : spotify, musique (2 processus en tout, donnés par l'app)");
    // Silent again: a player that never said is no longer playing.
    suivi->noteSortieAudio({});
    EXPECT_TRUE(suivi->lectures().empty());
    EXPECT_EQ(suivi->etat(), EtatEnEcoute::rienNeJoue());
}

TEST_F(SuiviEnEcouteTest, sansLecteurQuiJoueNiSourceRetenueUnLecteurEnPauseSansMorceauNEstPasChoisi) {
    faux.ouvre(spotify, 10);
    faux.modele(spotify) = {codeQuatre("kPSp"), "", "", "", "", ValeurAE::rien()};
    // The choice is forced onto Musique, which is not open, so that Podcasts can play and fall
    // silent without ever becoming the source. Under the automatic choice it would have become the
    // retained source and would stay so while paused.
    demarre(ChoixSourceEnEcoute::forcee(musique));
    suivi->noteConnexionsSon({{"com.apple.podcasts", 30}});
    suivi->noteSortieAudio({"com.apple.podcasts"});
    suivi->noteSortieAudio({});
    EXPECT_EQ(lecture(podcasts), LectureEnEcoute::enPause);
    EXPECT_EQ(lecture(spotify), LectureEnEcoute::enPause);
    EXPECT_EQ(suivi->etat(), EtatEnEcoute::rienNeJoue());
    // Back on automatic there is no playing player and no retained source, and neither paused
    // player has a track to show, so nothing is chosen.
    suivi->regleChoixSource(ChoixSourceEnEcoute::automatique());
    EXPECT_EQ(suivi->etat(), EtatEnEcoute::rienNeJoue());
    // Forced onto a paused Podcasts that was never the source: nothing either.
    suivi->regleChoixSource(ChoixSourceEnEcoute::forcee(podcasts));
    EXPECT_EQ(suivi->etat(), EtatEnEcoute::rienNeJoue());
}

TEST_F(SuiviEnEcouteTest, changerLeChoixPublieSeulementUneValeurDifferente) {
    faux.ouvre(spotify, 10);
    faux.ouvre(musique, 20);
    demarre();
    faux.notifie(spotify, "Playing", "S");
    faux.notifie(musique, "Paused", "M");
    // The count is taken after both notifications, so that setting the same choice again can be
    // seen to publish nothing. Forcing Musique then changes the source, because a paused player
    // with a track can be chosen.
    const auto avant = publications.size();
    suivi->regleChoixSource(ChoixSourceEnEcoute::automatique());
    EXPECT_EQ(publications.size(), avant);
    suivi->regleChoixSource(ChoixSourceEnEcoute::forcee(musique));
    EXPECT_EQ(appSource(), musique);
    EXPECT_EQ(publications.back().cause, "choix de la source");
}

// ---- Podcasts, followed by its sound ----

TEST_F(SuiviEnEcouteTest, podcastsOuvertParSaConnexionAuSonJoueQuandIlSortDuSonPuisResteEnPause) {
    demarre();
    // Podcasts is not opened on the bus here. Its entry in the list of sound connections opens it
    // and gives its process, 30; the unknown identifier beside it is passed over without a line.
    suivi->noteConnexionsSon({{"org.example.autre", 5}, {"com.apple.podcasts", 30}});
    EXPECT_EQ(lignes, (Lignes{"ouverture podcasts"}));
    EXPECT_EQ(suivi->processusOuvert(podcasts), 30);

    // A process of no followed app: no line, no recalculation. An auxiliary process of Podcasts counts; an
    // identifier that merely begins like it does not.
    suivi->noteSortieAudio({"org.example.autre"});
    suivi->noteSortieAudio({"org.example.autre", "com.apple.podcastsX"});
    EXPECT_EQ(lignes.size(), 1u);
    suivi->noteSortieAudio({"com.apple.podcasts.aide"});
    EXPECT_EQ(lignes.back(), "sortie audio : podcasts (1 processus en tout, donnés par l'app)");
    ASSERT_TRUE(suivi->etat().source());
    EXPECT_EQ(*suivi->etat().source(),
              (SourceEnEcoute{podcasts, LectureEnEcoute::joue, std::nullopt, PilotageEnEcoute::impossible}));

    suivi->noteSortieAudio({});
    EXPECT_EQ(lignes.back(), "sortie audio : aucune app suivie (0 processus en tout, donnés par l'app)");
    EXPECT_EQ(suivi->etat().source()->lecture, LectureEnEcoute::enPause);
    EXPECT_EQ(suivi->processusQuiSortent(), std::vector<std::string>{});

    // The refusal comes from the tracker itself: the fake receives no command, and Podcasts is not
    // read at any point of its life here.
    EXPECT_EQ(essaie(suivi->pause(podcasts)), ErreurEnEcoute::pilotageImpossible(podcasts));
    EXPECT_TRUE(faux.commandes().empty());
    EXPECT_TRUE(faux.lectures().empty());

    // The list replaces the previous one, so an app absent from it is closed.
    suivi->noteConnexionsSon({});
    EXPECT_EQ(lignes.back(), "fermeture podcasts");
    EXPECT_EQ(suivi->etat(), EtatEnEcoute::rienNeJoue());
}

TEST_F(SuiviEnEcouteTest, laSurveillanceDeSortieDuSuiviRemplaceCeQueDitLeProprietaire) {
    faux.ouvre(spotify, 10);
    demarre(ChoixSourceEnEcoute::automatique(), true);
    lignes.clear();
    // With its own watch running, the tracker ignores what the owner tells it: no line and no
    // source. The same identifier counts once the watch reports it.
    suivi->noteSortieAudio({"com.spotify.client"});
    EXPECT_TRUE(lignes.empty());
    faux.sortent({"com.spotify.client", "org.example.autre"});
    EXPECT_EQ(lignes, (Lignes{"sortie audio : spotify (2 processus en tout)"}));
    EXPECT_EQ(appSource(), spotify);
    EXPECT_EQ(suivi->processusQuiSortent(), (std::vector<std::string>{"com.spotify.client", "org.example.autre"}));
    // Every change it sees is told, also one of no followed app.
    faux.sortent({"com.spotify.client"});
    EXPECT_EQ(lignes.back(), "sortie audio : spotify (1 processus en tout)");
    suivi->arrete();
    // After the stop a change in the output writes nothing more, so the two lines above remain the
    // only ones.
    faux.sortent({});
    EXPECT_EQ(lignes.size(), 2u);
}

// ---- Notifications ----

TEST_F(SuiviEnEcouteTest, chaqueNotificationEcritSaLigneEtSonMot) {
    faux.ouvre(musique, 20);
    demarre();
    lignes.clear();
    // No time is advanced between these notifications, so an artwork load they start is still
    // pending when the track changes, hence the cancellation line. The keys are listed with Name
    // before Player State although the fake adds the state first; a missing state is written as
    // "?".
    faux.notifie(musique, "Playing", "T");
    faux.notifie(musique, "Paused", "T");
    faux.notifie(musique, std::nullopt, std::nullopt);
    faux.notifie(musique, "Stopped", "T");
    EXPECT_EQ(lignes, (Lignes{"notification musique joue [Name:texte, Player State:texte]",
                              "notification musique pause [Name:texte, Player State:texte]",
                              "notification musique ? []",
                              "pochette musique : chargement annulé (morceau changé)",
                              "notification musique arrete [Name:texte, Player State:texte]"}));
    EXPECT_EQ(publications.back().cause, "notification musique arrete");
    // Stopped is still a playback that the player told, so `aDitSaLecture` holds for Musique.
    // Commands are already authorised because the read at the opening was answered.
    EXPECT_EQ(suivi->diagnostic()[1],
              (DiagnosticApp{musique, true, "aucune", "arretee", false, PilotageEnEcoute::autorise}));
    EXPECT_TRUE(suivi->aDitSaLecture(musique));
    EXPECT_FALSE(suivi->aDitSaLecture(spotify));
}

TEST_F(SuiviEnEcouteTest, uneNotificationSansEtatNiTitreGardeLeMorceauEtFaitOublierLaLectureEnCours) {
    faux.ouvre(musique, 20);
    // Holding must begin before the start, or the opening read would be answered at once. `libere`
    // lets the oldest read go, which here is that opening read.
    faux.retiens(true);
    demarre();
    faux.notifie(musique, "Paused", "Noté");
    faux.notifie(musique, std::nullopt);
    // The read started at the opening answers now, with what the player showed before the notifications.
    faux.modele(musique) = joue("Lu");
    faux.libere();
    temps.avance(Duree::zero());
    EXPECT_EQ(lignes.back(), "apple-events musique");
    ASSERT_TRUE(suivi->etat().source());
    EXPECT_EQ(suivi->etat().source()->lecture, LectureEnEcoute::enPause);
    EXPECT_EQ(suivi->etat().source()->morceau->titre, "Noté");
    // The read still proved that the player answers.
    EXPECT_EQ(suivi->etat().source()->pilotage, PilotageEnEcoute::autorise);
}

TEST_F(SuiviEnEcouteTest, uneReponseDUnLecteurQuiAQuitteEntreTempsEstOubliee) {
    faux.ouvre(spotify, 10);
    faux.modele(spotify) = joue("T");
    faux.retiens(true);
    demarre();
    faux.ferme(spotify);
    // The held entry stays in the fake's queue until `libere` takes it out, even if the tracker
    // has given up the read, so this call is valid after the player has closed. The late answer
    // writes no line and publishes nothing.
    faux.libere();
    temps.avance(5s);
    EXPECT_EQ(lignes, (Lignes{"demarrage : ouverture spotify", "fermeture spotify"}));
    EXPECT_TRUE(publications.empty());
}

// ---- Artwork ----

// The pauses before the three reads are 0, 0.3 s and 1 s.
TEST_F(SuiviEnEcouteTest, laPochetteEstRelueJusquAuBonTitrePuisTelechargee) {
    faux.ouvre(spotify, 10);
    faux.modele(spotify) = joue("Ancien");
    demarre();
    temps.avance(1s);
    // Reads made for the opening are left out by this index, so the loop below sees only the
    // artwork checks, which ask for two values instead of six.
    const auto avant = faux.lectures().size();
    const auto debut = temps.ecoule();
    faux.modele(spotify).pochette = ValeurAE::texte("https://i.example/ancien.jpg");
    faux.pochette("https://i.example/nouveau.jpg", {1, 2, 3});
    faux.notifie(spotify, "Playing", "Nouveau", "Artiste", "Album", "spotify:track:n");
    // At 500 ms the reads of 0 and 300 ms have both seen the old title, and so refused the old
    // address. The model changes before the third read, at 300 + 1000 = 1300 ms, which finds the
    // expected title and starts the download.
    temps.avance(500ms);
    faux.modele(spotify).titre = "Nouveau";
    faux.modele(spotify).pochette = ValeurAE::texte("https://i.example/nouveau.jpg");
    temps.avance(2s);

    std::vector<Duree> instants;
    for (auto i = avant; i < faux.lectures().size(); ++i) {
        EXPECT_FALSE(faux.lectures()[i].complete);
        instants.push_back(faux.lectures()[i].quand - debut);
    }
    EXPECT_EQ(instants, (std::vector<Duree>{0ms, 300ms, 1300ms}));
    ASSERT_EQ(faux.telechargements().size(), 1u);
    EXPECT_EQ(faux.telechargements()[0].quand - debut, 1300ms);
    ASSERT_TRUE(suivi->etat().source() && suivi->etat().source()->morceau);
    EXPECT_EQ(suivi->etat().source()->morceau->pochette,
              PochetteEnEcoute(PochetteEnEcoute::Octets{1, 2, 3}, "https://i.example/nouveau.jpg"));
    EXPECT_EQ(publications.back().cause, "pochette spotify téléchargée");
    // The delay runs from the notification that announced the track, not from the read that found
    // the artwork.
    EXPECT_EQ(publications.back().delai, 1300ms);
}

TEST_F(SuiviEnEcouteTest, unLecteurQuiNeMontrePasLeMorceauAttenduApresTroisLecturesNeTelechargeRien) {
    faux.ouvre(spotify, 10);
    faux.modele(spotify) = joue("Ancien");
    faux.modele(spotify).pochette = ValeurAE::texte("https://i.example/ancien.jpg");
    demarre();
    temps.avance(1s);
    const auto avant = faux.lectures().size();
    faux.notifie(spotify, "Playing", "Nouveau");
    // Five seconds go well past the last planned read at 1.3 s, so a fourth one would be seen.
    temps.avance(5s);
    EXPECT_EQ(faux.lectures().size() - avant, 3u);
    // The read at the opening tried the old one; nothing since.
    EXPECT_EQ(faux.telechargements().size(), 1u);
}

TEST_F(SuiviEnEcouteTest, unTelechargementEchoueRetireLaPochetteEtNEstPlusTentePourCeMorceau) {
    faux.ouvre(spotify, 10);
    faux.modele(spotify) = joue("T", "spotify:track:1");
    // The address is not given to the fake, so its download returns nothing.
    faux.modele(spotify).pochette = ValeurAE::texte("https://i.example/absente.jpg");
    demarre();
    temps.avance(1s);
    EXPECT_EQ(lignes, (Lignes{"demarrage : ouverture spotify", "apple-events spotify",
                              "pochette spotify : téléchargement échoué"}));
    EXPECT_EQ(suivi->etat().source()->morceau->pochette, std::nullopt);

    // The same track again starts no artwork load; another track loads its own.
    const auto lectures = faux.lectures().size();
    // The notification repeats title, artist, album and identifier, so the track is unchanged and
    // its failed download is remembered: neither a check nor a download follows.
    faux.notifie(spotify, "Playing", "T", "Artiste", "Album", "spotify:track:1");
    temps.avance(2s);
    EXPECT_EQ(faux.lectures().size(), lectures);
    EXPECT_EQ(faux.telechargements().size(), 1u);
    // Assigning a whole model also resets its artwork, so the address has to be set after it.
    faux.modele(spotify) = joue("Deux", "spotify:track:2");
    faux.modele(spotify).pochette = ValeurAE::texte("https://i.example/deux.jpg");
    faux.pochette("https://i.example/deux.jpg", {9});
    faux.notifie(spotify, "Playing", "Deux", "Artiste", "Album", "spotify:track:2");
    temps.avance(2s);
    EXPECT_EQ(faux.telechargements().size(), 2u);
    ASSERT_TRUE(suivi->etat().source()->morceau);
    EXPECT_EQ(suivi->etat().source()->morceau->pochette,
              PochetteEnEcoute(PochetteEnEcoute::Octets{9}, "https://i.example/deux.jpg"));
}

TEST_F(SuiviEnEcouteTest, uneRelectureDuMemeMorceauGardeSesOctetsSansTelechargerEtUneNouvelleAdresseEstTelechargee) {
    faux.ouvre(spotify, 10);
    faux.modele(spotify) = joue("T", "spotify:track:1");
    faux.modele(spotify).pochette = ValeurAE::texte("https://i.example/t.jpg");
    faux.pochette("https://i.example/t.jpg", {4, 2});
    demarre();
    temps.avance(1s);
    auto pochette = [this] { return suivi->etat().source()->morceau->pochette; };
    ASSERT_EQ(pochette(), PochetteEnEcoute(PochetteEnEcoute::Octets{4, 2}, "https://i.example/t.jpg"));

    // The player is read again when its consent is to be asked once more.
    auto relis = [this] {
        // An answered read proves again that the player may be commanded, so each round must first
        // make a command fail this way before `actualise` reads the player once more.
        faux.repondAuxCommandes(ErreurEnEcoute::autorisationADemander(spotify));
        EXPECT_EQ(essaie(suivi->pause()), ErreurEnEcoute::autorisationADemander(spotify));
        suivi->actualise();
        temps.avance(1s);
        EXPECT_EQ(lignes.back(), "actualise spotify");
    };
    relis();
    // The address read is the one already held, so the bytes stay and the count of downloads
    // remains at one. A changed address, below, brings it to two.
    EXPECT_EQ(pochette(), PochetteEnEcoute(PochetteEnEcoute::Octets{4, 2}, "https://i.example/t.jpg"));
    EXPECT_EQ(faux.telechargements().size(), 1u);

    // A new address for the same track is downloaded.
    faux.modele(spotify).pochette = ValeurAE::texte("https://i.example/t2.jpg");
    faux.pochette("https://i.example/t2.jpg", {5});
    relis();
    EXPECT_EQ(pochette(), PochetteEnEcoute(PochetteEnEcoute::Octets{5}, "https://i.example/t2.jpg"));
    EXPECT_EQ(faux.telechargements().size(), 2u);
}

TEST_F(SuiviEnEcouteTest, lesOctetsLusDuLecteurSontGardesJusquALaLimite) {
    struct Cas {
        std::size_t taille;
        bool gardee;
    };
    // The limit is inclusive: 0x800000 is 8,388,608 bytes, or 8 MiB, and is kept, while one byte
    // more is dropped. The track itself is published in both cases, without artwork in the second.
    for (const auto& cas : {Cas{0x800000, true}, Cas{0x800001, false}}) {
        SCOPED_TRACE(cas.taille);
        TearDown();
        faux = ServicesEnEcouteFaux(temps);
        faux.ouvre(musique, 20);
        faux.modele(musique) = joue("T");
        faux.modele(musique).pochette = ValeurAE::donnees(ValeurAE::Octets(cas.taille, 7));
        demarre();
        ASSERT_TRUE(suivi->etat().source() && suivi->etat().source()->morceau);
        EXPECT_EQ(suivi->etat().source()->morceau->pochette.has_value(), cas.gardee);
    }
}

// ---- Commands ----

TEST_F(SuiviEnEcouteTest, sansSourceUneCommandeEchoueSansRienEnvoyer) {
    demarre();
    // A command without an app looks for the current source and reports that nothing plays; a
    // command that names an app reports that this app is closed.
    EXPECT_EQ(essaie(suivi->pause()), ErreurEnEcoute::rienNeJoue());
    EXPECT_EQ(essaie(suivi->reprend(spotify)), ErreurEnEcoute::appFermee(spotify));
    EXPECT_TRUE(faux.commandes().empty());
}

TEST_F(SuiviEnEcouteTest, laPremiereCommandeAccepteeAutoriseEtRelitUneSeuleFois) {
    // Neither the read at the opening nor the artwork check after the notification get an answer: an
    // answer would prove that the player may be commanded.
    faux.ouvre(spotify, 10);
    // Errors are used up one per read: the first goes to the opening read, the second to the
    // artwork check that the notification starts.
    faux.echoue(spotify, ErreurEnEcoute::appleEvent(spotify, -10000));
    faux.echoue(spotify, ErreurEnEcoute::appleEvent(spotify, -10000));
    demarre();
    faux.modele(spotify) = joue("T");
    faux.notifie(spotify, "Playing", "T", "Artiste", "Album");
    temps.avance(Duree::zero());
    ASSERT_EQ(suivi->etat().source()->pilotage, PilotageEnEcoute::aDemander);
    const auto lectures = faux.lectures().size();

    EXPECT_EQ(essaie(suivi->pause()), std::nullopt);
    ASSERT_EQ(faux.commandes().size(), 1u);
    EXPECT_EQ(faux.commandes()[0].commande, CommandeAE::pause);
    EXPECT_EQ(faux.commandes()[0].pid, 10);
    EXPECT_EQ(suivi->etat().source()->pilotage, PilotageEnEcoute::autorise);
    EXPECT_EQ(publications.back().cause, "autorisation spotify");
    temps.avance(1s);
    // The single extra read follows the first accepted command, which moved the player from to be
    // asked to authorised. The next command finds it already authorised and causes none.
    EXPECT_EQ(faux.lectures().size(), lectures + 1);

    EXPECT_EQ(essaie(suivi->suivant()), std::nullopt);
    temps.avance(1s);
    EXPECT_EQ(faux.lectures().size(), lectures + 1);
}

TEST_F(SuiviEnEcouteTest, uneCommandeRefuseeRetireLaPochetteEtArreteSonChargement) {
    faux.ouvre(spotify, 10);
    demarre();
    // The model shows another title than the notification, so the first artwork check does not
    // match and the load waits for its next read. The refusal falls in that pause; five seconds
    // later the count is still the opening read plus one check.
    faux.modele(spotify) = joue("Ancien");
    faux.notifie(spotify, "Playing", "T");
    temps.avance(Duree::zero());
    ASSERT_EQ(faux.lectures().size(), 2u);
    faux.repondAuxCommandes(ErreurEnEcoute::autorisationRefusee(spotify));
    EXPECT_EQ(essaie(suivi->pause()), ErreurEnEcoute::autorisationRefusee(spotify));
    EXPECT_EQ(lignes.back(), "pochette spotify : chargement annulé (pilotage refusé)");
    EXPECT_EQ(suivi->etat().source()->pilotage, PilotageEnEcoute::refuse);
    EXPECT_EQ(publications.back().cause, "commande spotify : autorisation-refusee");
    temps.avance(5s);
    EXPECT_EQ(faux.lectures().size(), 2u);
}

TEST_F(SuiviEnEcouteTest, laDemandeDAutorisationRendLePilotageEtNEchoueQuePourUneAppFermee) {
    faux.ouvre(musique, 20);
    faux.echoue(musique, ErreurEnEcoute::appleEvent(musique, -10000));
    demarre();
    PilotageEnEcoute pilotage{};
    // Checks inside this coroutine use EXPECT, since the ASSERT macros contain a plain `return`,
    // which a coroutine does not allow.
    auto corps = [&]() -> asio::awaitable<void> {
        pilotage = co_await suivi->demandeAutorisation(podcasts);
        EXPECT_EQ(pilotage, PilotageEnEcoute::impossible);
        // An error from the service does not make the request fail: the result is the control
        // state, which stays to be asked. Only the closed Spotify, at the end, gives an error.
        faux.repondAuxDemandes(ErreurEnEcoute::pilotageImpossible(musique));
        pilotage = co_await suivi->demandeAutorisation(musique);
        EXPECT_EQ(pilotage, PilotageEnEcoute::aDemander);
        faux.repondAuxDemandes(std::nullopt);
        pilotage = co_await suivi->demandeAutorisation(musique);
        EXPECT_EQ(pilotage, PilotageEnEcoute::autorise);
    };
    temps.execute(corps());
    EXPECT_EQ(essaie(suivi->demandeAutorisation(spotify)), ErreurEnEcoute::appFermee(spotify));
}

// ---- Streams and stop ----

TEST_F(SuiviEnEcouteTest, attendreLeDemarrageAttendLesLecturesEnCours) {
    faux.ouvre(spotify, 10);
    faux.ouvre(musique, 20);
    faux.retiens(true);
    demarre();
    bool fini = false;
    auto attente = lance(temps.executeur(), [&]() -> asio::awaitable<void> {
        co_await suivi->attendsDemarrage();
        fini = true;
    });
    // Held reads have no time limit in the fake, so waiting this long does not end them. Each
    // `libere` ends one, and the startup is over only after the second.
    temps.avance(10s);
    EXPECT_FALSE(fini);
    faux.libere();
    temps.avance(Duree::zero());
    EXPECT_FALSE(fini);
    faux.libere();
    temps.avance(Duree::zero());
    EXPECT_TRUE(fini);
}

TEST_F(SuiviEnEcouteTest, lArretQuiAttendRendLaMainUneFoisLesLecturesEnCoursFinies) {
    faux.ouvre(spotify, 10);
    faux.ouvre(musique, 20);
    faux.retiens(true);
    demarre();
    ASSERT_EQ(faux.enAttente(), 2u);
    std::size_t finiesAuRetour = 0;
    temps.execute([&]() -> asio::awaitable<void> {
        co_await suivi->arreteEtAttends();
        // The count is taken inside the coroutine, right after the wait returns; taken later, it
        // could include reads that ended after it. No read is released here: the stop has to end
        // the held ones itself.
        finiesAuRetour = faux.lecturesFinies();
    }());
    EXPECT_EQ(finiesAuRetour, 2u);
}

TEST_F(SuiviEnEcouteTest, unFluxDonneLEtatCourantPuisLesChangementsEtFinitALArret) {
    faux.ouvre(musique, 20);
    demarre();
    // This stream is opened before the change and read after the stop, so it must keep its values:
    // the state at its opening, then Musique playing, then the end. The "Paused" sent after the
    // stop adds nothing.
    auto avant = suivi->flux();
    faux.notifie(musique, "Playing", "T");
    suivi->arrete();
    faux.notifie(musique, "Paused", "T");
    auto apres = suivi->flux();
    std::vector<std::optional<EtatEnEcoute>> vus;
    auto corps = [&]() -> asio::awaitable<void> {
        for (auto valeur = co_await avant.prochain(); valeur; valeur = co_await avant.prochain())
            vus.push_back(valeur);
        // A stream opened after the stop still gives the last state once, then ends. The list
        // therefore holds two values from the first stream, whose end is not stored, and a value
        // and an empty end from this one: four in all.
        auto seul = co_await apres.prochain();
        vus.push_back(seul);
        auto fin = co_await apres.prochain();
        vus.push_back(fin);
    };
    temps.execute(corps());
    ASSERT_EQ(vus.size(), 4u);
    EXPECT_EQ(vus[0], EtatEnEcoute::rienNeJoue());
    EXPECT_EQ(vus[1]->source()->app, musique);
    EXPECT_EQ(vus[2], suivi->etat());
    EXPECT_EQ(vus[3], std::nullopt);
}

} // namespace
