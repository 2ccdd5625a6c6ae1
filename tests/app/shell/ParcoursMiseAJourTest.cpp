// The update engine's windows, decided without a window: which screen answers each outcome of the user's
// check and of the installation, what the buttons do, and what the log keeps of the user's choices.

#include "app/Etat/Texte.hpp"
#include "app/shell/ParcoursMiseAJour.hpp"
#include "fondation/Sommeil.hpp"
#include "tests/commun/TempsVirtuel.hpp"
#include "tests/commun/VariableEnvironnement.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <variant>

using namespace std::chrono_literals;
using Auralin::EcranMiseAJour;
using Auralin::ErreurMiseAJour;
using Auralin::ReponseMiseAJour;
using Auralin::ResultatInstallation;
using Etape = Auralin::EcranMiseAJour::Etape;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// These tests drive one update journey through its entry points (a version found, nothing newer, a
// failed check, the user's answer) and compare what its callbacks recorded: screens, log lines,
// relaunches and counts. The fixture plays the engine, with a fake installation that ends after a
// second of virtual time in the outcome held by issue_. A test therefore sets issue_ before that
// second passes, and advances the clock to see the screen that follows. Window titles carry the
// displayed version, 0.2, while the log carries the full one, 0.2.0.
Auralin::FluxMiseAJour flux(std::string notes = {}) {
    Auralin::FluxMiseAJour flux;
    flux.version = "0.2.0";
    flux.versionAffichee = "0.2";
    flux.notes = std::move(notes);
    return flux;
}

class ParcoursMiseAJourTest : public testing::Test {
protected:
    // The body runs once the members are initialised, so the callbacks have their vectors and the
    // language is already set when the journey is made.
    ParcoursMiseAJourTest() { cree(); }

    void cree() {
        Auralin::ParcoursMiseAJour::Actions actions;
        actions.montre = [this](const EcranMiseAJour& ecran) { montres_.push_back(ecran); };
        // The lambda only returns the member coroutine's awaitable and isn't a coroutine itself,
        // so the suspended work depends on the fixture and not on the lambda's captures.
        actions.installe = [this] { return installation(); };
        actions.renonce = [this] { ++renoncements_; };
        actions.relance = [this](const std::filesystem::path& programme) { relances_.push_back(programme); };
        actions.journal = [this](const std::string& ligne) { journal_.push_back(ligne); };
        // 0.1.0 is the version the user is running, quoted back by the found and up-to-date
        // screens.
        parcours_ = std::make_unique<Auralin::ParcoursMiseAJour>(temps_.executeur(), "0.1.0", std::move(actions));
    }

    // The engine's installation takes a second of virtual time, then gives what the test chose.
    asio::awaitable<ResultatInstallation> installation() {
        // An asio awaitable starts only when awaited, so this counts installations really begun,
        // including one that never finishes.
        ++installations_;
        co_await Auralin::dors(1s);
        // The outcome is read after the wait. An error leaves as an exception, which the journey
        // must turn into a failure screen; anything else is returned as a result.
        if (const auto* erreur = std::get_if<ErreurMiseAJour>(&issue_)) throw *erreur;
        co_return std::get<ResultatInstallation>(issue_);
    }

    // With no screen open, value() throws and the test fails instead of reading a stage that isn't
    // there.
    Etape etape() const { return parcours_->ecran().value().etape; }

    // The found version offered, then the user's Install, then the engine's second of work.
    void installeAvec(std::variant<ResultatInstallation, ErreurMiseAJour> issue) {
        // Set first because the coroutine reads it when it wakes. The answer alone only brings up
        // the busy screen; the outcome's screen needs the clock to move by the full second.
        issue_ = std::move(issue);
        parcours_->trouvee(flux());
        parcours_->repond(ReponseMiseAJour::principale);
        temps_.avance(1s);
    }

    AuralinTests::TempsVirtuel temps_;
    std::unique_ptr<Auralin::ParcoursMiseAJour> parcours_;
    std::vector<EcranMiseAJour> montres_;
    std::variant<ResultatInstallation, ErreurMiseAJour> issue_ = ResultatInstallation{};
    int installations_ = 0;
    int renoncements_ = 0;
    std::vector<std::filesystem::path> relances_;
    std::vector<std::string> journal_;
    // The user's language as the program reads it, whatever the locale the tests run under.
    const AuralinTests::VariableEnvironnement anglais_{"LANGUAGE", "en"};
};

TEST_F(ParcoursMiseAJourTest, chaqueReponseALaRechercheDeLUtilisateurOuvreSonEcran) {
    // The accents, the line break and the tags must come out unchanged in the screen's fourth
    // field.
    parcours_->trouvee(flux("Deux pièces à la fois.\n<b>pas du balisage</b>"));
    // Fields in order: stage, title, message, release notes, detail to copy, main button, second
    // button, and a busy flag that is true only for the installing screen in these tests. An empty
    // label stands where a screen has no such button.
    EcranMiseAJour attendu{Etape::trouvee, "Auralin 0.2 is available.",
                           "You have version 0.1.0. Install the new version now?",
                           "Deux pièces à la fois.\n<b>pas du balisage</b>", "", "Install", "Later", false};
    EXPECT_EQ(montres_.back(), attendu);

    parcours_->aJour();
    EXPECT_EQ(montres_.back(), (EcranMiseAJour{Etape::aJour, "Auralin is up to date.",
                                               "Version 0.1.0 is the newest version.", "", "", "OK", "", false}));

    // A failed check says what the user can do about it, by where it failed, and keeps the wording to copy.
    const std::vector<std::pair<ErreurMiseAJour, std::string>> cas{
        {{"Could not resolve host", "curl", 6}, "Check your internet connection and try again later."},
        {{"le serveur a répondu 404", "http", 404}, "Check your internet connection and try again later."},
        {{"signature du flux invalide", "signature", 1},
         "The update information wasn’t signed by Auralin’s developers, so it was refused."},
        {{"flux refusé : pas un objet JSON", "flux", 1}, "The update information couldn’t be read. Try again later."},
        {{"Vérification des mises à jour refusée (flux provisoire(s)).", "MiseAJourRefusee", 1}, "Try again later."},
    };
    // The error's domain goes with the advice: curl 6 and http 404 both point to the connection,
    // while signature and flux have their own sentences. The raw wording goes untouched into the
    // detail field. No answer is given between two failures, so each one replaces the screen
    // before it.
    for (const auto& [erreur, conseil] : cas) {
        parcours_->echec(erreur);
        EXPECT_EQ(montres_.back(), (EcranMiseAJour{Etape::echec, "Auralin couldn’t check for updates.", conseil, "",
                                                   erreur.what(), "OK", "", false}))
            << erreur.domaine();
    }
    // Only Install or Later on a found version acts; the other screens' buttons only close them.
    parcours_->repond(ReponseMiseAJour::principale);
    parcours_->repond(ReponseMiseAJour::secondaire);
    // Both counters only grow, so a sum of 0 proves that neither moved.
    EXPECT_EQ(installations_ + renoncements_, 0);
    // Found, up-to-date and failed checks leave no line here; the log is for what the user chooses
    // and what an installation gives.
    EXPECT_THAT(journal_, IsEmpty());
}

TEST_F(ParcoursMiseAJourTest, laterRemetAPlusTardEtLeProchainAffichageRepart) {
    parcours_->trouvee(flux());
    parcours_->repond(ReponseMiseAJour::secondaire);
    EXPECT_EQ(renoncements_, 1);
    // An answered offer leaves no current screen, which is how the second answer below can be told
    // from a first one.
    EXPECT_FALSE(parcours_->ecran());
    // The window's own closing after Later answers again: nothing more happens.
    parcours_->repond(ReponseMiseAJour::secondaire);
    EXPECT_EQ(renoncements_, 1);
    EXPECT_THAT(journal_, ElementsAre("mises à jour : version 0.2.0 remise à plus tard"));
    // Putting off 0.2.0 isn't remembered against it: the same version is offered again at the next
    // check.
    parcours_->trouvee(flux());
    EXPECT_EQ(etape(), Etape::trouvee);
}

TEST_F(ParcoursMiseAJourTest, uneCopieRemplaceeAttendLeRedemarrageQueSonBoutonDemande) {
    // The leading true means the running copy was replaced, and the path is the program to
    // relaunch.
    issue_ = ResultatInstallation{true, "/home/u/Auralin.AppImage", false};
    parcours_->trouvee(flux());
    parcours_->repond(ReponseMiseAJour::principale);
    // The busy screen is there before the clock moves, with no button labels since there is
    // nothing to choose yet.
    EXPECT_EQ(montres_.back(), (EcranMiseAJour{Etape::installation, "Installing Auralin 0.2…",
                                               "Downloading and checking the new version.", "", "", "", "", true}));
    // While it installs, closing the window or another check of the user's only brings the busy window back.
    parcours_->repond(ReponseMiseAJour::secondaire);
    parcours_->trouvee(flux());
    parcours_->aJour();
    EXPECT_EQ(etape(), Etape::installation);
    EXPECT_EQ(montres_.back().etape, Etape::installation);
    EXPECT_EQ(renoncements_, 0);

    temps_.avance(1s);
    EXPECT_EQ(installations_, 1);
    EXPECT_EQ(montres_.back(), (EcranMiseAJour{Etape::installee, "Auralin 0.2 is installed.",
                                               "Restart Auralin to use the new version.", "", "", "Restart Auralin",
                                               "Later", false}));
    // Later keeps the new program waiting; the next check finds the same version and offers the restart, not
    // a second download.
    parcours_->repond(ReponseMiseAJour::secondaire);
    EXPECT_THAT(relances_, IsEmpty());
    parcours_->trouvee(flux());
    EXPECT_EQ(etape(), Etape::installee);
    // The main button's meaning follows the stage: it asked for the installation on the found
    // screen, and here it relaunches the path the installation returned.
    parcours_->repond(ReponseMiseAJour::principale);
    EXPECT_THAT(relances_, ElementsAre("/home/u/Auralin.AppImage"));
    EXPECT_EQ(installations_, 1);
    // Three lines for four answers acted on or ignored: neither closing the busy window nor
    // choosing Later on the installed screen is logged.
    EXPECT_THAT(journal_, ElementsAre("mises à jour : installation de la version 0.2.0 demandée",
                                      "mises à jour : version 0.2.0 installée dans /home/u/Auralin.AppImage, "
                                      "redémarrage attendu",
                                      "mises à jour : redémarrage demandé sur /home/u/Auralin.AppImage"));
}

TEST_F(ParcoursMiseAJourTest, uneCopieQuiNEstPasANousDitOuAttendLaMiseAJourVerifiee) {
    // The leading false means the copy wasn't replaced. The last flag then picks the explanation:
    // true names the package manager, false below asks the user to swap the file.
    installeAvec(ResultatInstallation{false, "/home/u/.cache/auralin/mises-a-jour/Auralin-0.2.0.AppImage", true});
    EXPECT_EQ(montres_.back(),
              (EcranMiseAJour{Etape::deposee, "Auralin 0.2 is downloaded.",
                              "Your package manager installed this copy of Auralin, so Auralin didn’t replace it. The "
                              "verified new version is here: install it with your package manager.",
                              "", "/home/u/.cache/auralin/mises-a-jour/Auralin-0.2.0.AppImage", "OK", "", false}));
    EXPECT_EQ(journal_.back(), "mises à jour : version 0.2.0 vérifiée et laissée dans "
                               "/home/u/.cache/auralin/mises-a-jour/Auralin-0.2.0.AppImage (copie d'un gestionnaire "
                               "de paquets)");

    // Unlike a replaced copy waiting for its restart, a file left aside doesn't hold back the next
    // offer, so the same journey installs again.
    installeAvec(ResultatInstallation{false, "/tmp/Auralin-0.2.0.AppImage", false});
    EXPECT_EQ(montres_.back().message, "Auralin can’t replace this copy of itself. The verified new version is here: "
                                       "put it in place of the old one.");
    parcours_->repond(ReponseMiseAJour::principale);
    EXPECT_THAT(relances_, IsEmpty());
}

TEST_F(ParcoursMiseAJourTest, uneInstallationQuiEchoueLeDitEtLaissePasserLaRechercheSuivante) {
    // The signature domain also appears among the failed checks, but here the message speaks of
    // the download and not of the update information.
    installeAvec(ErreurMiseAJour("signature de l'artefact invalide", "signature", 3));
    EXPECT_EQ(montres_.back(),
              (EcranMiseAJour{Etape::echec, "The update couldn’t be installed.",
                              "The download wasn’t signed by Auralin’s developers, so it was refused.", "",
                              "signature de l'artefact invalide", "OK", "", false}));
    installeAvec(ErreurMiseAJour("mise à jour non écrite : Permission denied", "installation", 13));
    EXPECT_EQ(montres_.back().message, "The new version couldn’t be written. Nothing was changed.");
    // A failed installation must clear the busy state, or this answer would only bring the
    // installing window back.
    parcours_->aJour();
    EXPECT_EQ(etape(), Etape::aJour);
}

TEST_F(ParcoursMiseAJourTest, enFrancaisLesEcransSontTraduits) {
    // The journey was made under English, so French titles and buttons show that texts are chosen
    // when a screen is built, not at construction.
    Auralin::Texte::enLangue(Auralin::Langue::francais, [&] {
        parcours_->trouvee(flux());
        EXPECT_EQ(montres_.back().titre, "Auralin 0.2 est disponible.");
        EXPECT_EQ(montres_.back().principal, "Installer");
        EXPECT_EQ(montres_.back().secondaire, "Plus tard");
    });
}

TEST_F(ParcoursMiseAJourTest, quitterPendantLInstallationNeMontrePlusRien) {
    parcours_->trouvee(flux());
    parcours_->repond(ReponseMiseAJour::principale);
    const auto montres = montres_.size();
    // The journey goes away while its installation is still suspended. The fixture outlives it, so
    // a late screen would be recorded and change the count when the clock passes the second.
    parcours_.reset();
    temps_.avance(1s);
    EXPECT_EQ(montres_.size(), montres);
}

} // namespace
