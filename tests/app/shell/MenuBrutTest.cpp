// The plain tray menu given the state, on Qt's offscreen platform: what each room offers, the source
// submenu, and the icon lit only while a room is on. Preview rooms stand in for the sender's.

#include "app/Etat/Etat.hpp"
#include "app/Etat/Preferences.hpp"
#include "app/EnEcoute/SourceEnEcoute.hpp"
#include "app/shell/MenuBrut.hpp"
#include "tests/app/shell/ApplicationQt.hpp"
#include "tests/commun/EnvoiAudioDoublure.hpp"

#include <QAction>
#include <QMenu>

#include <asio/io_context.hpp>

#include <gmock/gmock.h>

#include <algorithm>

using namespace Auralin;
using testing::ElementsAre;

namespace {

// Drives the tray menu without showing it: a test sets made-up rooms, a source mode or a playing
// track on the shared state, then compares the menu's actions as plain rows of title, enabled and
// checked. The fixture owns the executor, the state and the menu. The icon follows the state
// through the executor, so tourne() must run between a change and a look at grise(). The rows are
// read through ouvre(), which sends the signal Qt sends before a menu opens.
struct Ligne {
    std::string titre;
    bool active;
    bool cochee;
    friend bool operator==(const Ligne&, const Ligne&) = default;
    friend std::ostream& operator<<(std::ostream& flux, const Ligne& ligne) {
        return flux << "{\"" << ligne.titre << "\", " << ligne.active << ", " << ligne.cochee << "}";
    }
};

// Rows keep the menu's order. A separator is written as a dash so that its place can be checked
// like that of any other row.
std::vector<Ligne> lignes(const QMenu& menu) {
    std::vector<Ligne> resultat;
    for (const QAction* action : menu.actions())
        resultat.push_back({action->isSeparator() ? "—" : action->text().toStdString(), action->isEnabled(),
                            action->isChecked()});
    return resultat;
}

class MenuBrutTest : public AuralinTests::ApplicationQt {
protected:
    void SetUp() override {
        ApplicationQt::SetUp();
        etat_ = Etat::cree(io_.get_executor(), std::make_shared<AuralinTests::EnvoiAudioDoublure>(),
                           Preferences::apercu(io_.get_executor()), {}, [](const std::string&) {});
    }
    void TearDown() override {
        // The menu goes before the state it was built on, then tourne() runs what is still queued
        // while the executor exists. The base class ends last, because a QMenu needs a living
        // QApplication.
        menu_.reset();
        etat_.reset();
        tourne();
        ApplicationQt::TearDown();
    }

    // Sets the rooms first, so the menu is built on them. A second call destroys the earlier menu,
    // and a reference from the first call must not be used after it.
    MenuBrut& menu(std::vector<Piece> pieces) {
        etat_->piecesFactices.regle(std::move(pieces));
        menu_.emplace(etat_, io_.get_executor(), [] {});
        tourne();
        return *menu_;
    }
    // Runs what the main executor holds (a context that ran out of work must be restarted first).
    void tourne() {
        io_.restart();
        // poll runs only what is ready and does not wait, so a pending timer cannot hold the test
        // up.
        io_.poll();
    }
    std::vector<Ligne> ouvre() {
        // Sending the signal by hand stands in for a click on the icon. menu() must have been
        // called before, since the optional is empty until then.
        Q_EMIT menu_->menu().aboutToShow();
        return lignes(menu_->menu());
    }
    // Looks for an exact title in the top level only and returns null when there is none. Titles
    // carry the current state, as in "Source: process 4242", so the menu has to be opened after a
    // change and before the search.
    QAction* action(const std::string& titre) {
        for (QAction* action : menu_->menu().actions())
            if (action->text().toStdString() == titre) return action;
        return nullptr;
    }

    asio::io_context io_;
    std::shared_ptr<Etat> etat_;
    std::optional<MenuBrut> menu_;
};

} // namespace

TEST_F(MenuBrutTest, chaquePieceOffreCeQueSonEtatPermetEtLIconeNeSAllumeQuAvecUnePieceAllumee) {
    using AuralinAirPlay::ExigenceAcces;
    using AuralinAirPlay::RaisonNonPriseEnCharge;
    menu({Piece::factice("Bureau", GenrePiece::autre, EtatPiece::connexion()),
          Piece::factice("Cuisine", GenrePiece::autre, EtatPiece::eteinte(), 0.5),
          Piece::factice("Salon", GenrePiece::autre,
                         EtatPiece::nonPriseEnCharge(ExigenceAcces::nonPriseEnCharge(RaisonNonPriseEnCharge::chiffrementRSA)))});
    // Connecting is not on: the sound still plays here.
    EXPECT_TRUE(menu_->grise());
    const auto vues = ouvre();
    const auto ligne = [&](const std::string& debut) {
        const auto trouvee = std::find_if(vues.begin(), vues.end(), [&](const Ligne& l) { return l.titre.starts_with(debut); });
        return trouvee == vues.end() ? Ligne{"absente : " + debut, false, false} : *trouvee;
    };
    EXPECT_FALSE(ligne("Rooms · ").active);
    // The position is kept here, not a copy, because the next row is checked too. Reading bureau +
    // 1 stays inside the list, as the Quit row comes last.
    const auto bureau = std::find_if(vues.begin(), vues.end(), [](const Ligne& l) { return l.titre.starts_with("  Bureau"); });
    ASSERT_NE(bureau, vues.end());
    EXPECT_TRUE(bureau->active && bureau->cochee) << *bureau; // connecting: on, a choice turns it off
    EXPECT_TRUE((bureau + 1)->titre.starts_with("  Volume · ")) << *(bureau + 1); // then its levels
    EXPECT_TRUE(ligne("  Cuisine").active && !ligne("  Cuisine").cochee) << ligne("  Cuisine"); // off: turns it on
    EXPECT_FALSE(ligne("  Salon").active) << ligne("  Salon"); // cannot be played: informative only
    EXPECT_EQ(vues.back(), (Ligne{"Quit Auralin", true, false}));

    // The new list replaces the old one whole, so Cuisine and Salon disappear. The menu is not
    // opened between here and the checks on the icon, which must follow the state by itself.
    etat_->piecesFactices.regle(std::vector<Piece>{
        Piece::factice("Bureau", GenrePiece::autre, EtatPiece::allumee(), 0.5)});
    tourne();
    EXPECT_FALSE(menu_->grise()) << "une pièce allumée rallume l'icône sans que le menu s'ouvre";
    etat_->piecesFactices.regle(std::vector<Piece>{Piece::factice("Bureau", GenrePiece::autre, EtatPiece::eteinte())});
    tourne();
    EXPECT_TRUE(menu_->grise());
}

TEST_F(MenuBrutTest, sansPieceLeMenuLeDitEtUneSourceProcessusSAjouteCocheeAuSousMenu) {
    menu({});
    etat_->modeSource.regle(ModeSource::forcee(SourceCapture::processus(4242)));
    const auto vues = ouvre();
    EXPECT_THAT(vues, testing::Contains(Ligne{"  No rooms found (is avahi\u2011daemon running?)", false, false}));
    QAction* sources = action("Source: process 4242");
    ASSERT_NE(sources, nullptr);
    // The forced process has no row of its own among the usual choices, so one is added at the
    // end. It is checked but disabled: it reports the choice and cannot be picked. Automatic loses
    // its check mark meanwhile.
    EXPECT_THAT(lignes(*sources->menu()),
                ElementsAre(Ligne{"Automatic (the app that’s playing)", true, false}, Ligne{"—", true, false},
                            Ligne{"Spotify", true, false}, Ligne{"Music", true, false},
                            Ligne{"Podcasts", true, false}, Ligne{"process 4242", false, true}));
}

TEST_F(MenuBrutTest, lesCommandesDeLectureSuiventLEtatDuLecteurEtSonPilotage) {
    struct Cas {
        std::optional<SourceEnEcoute> source;
        std::vector<std::string> commandes;
    };
    const auto source = [](LectureEnEcoute lecture, PilotageEnEcoute pilotage) {
        return SourceEnEcoute{AppEnEcoute::spotify, lecture, std::nullopt, pilotage};
    };
    // The playing state picks the first command, Pause while playing and Play while paused. The
    // control state decides whether commands appear: they do when allowed or still to be asked
    // for, and not when refused or impossible.
    const std::vector<Cas> cas{
        {std::nullopt, {}},
        {source(LectureEnEcoute::joue, PilotageEnEcoute::autorise), {"  Pause", "  Next"}},
        {source(LectureEnEcoute::enPause, PilotageEnEcoute::aDemander), {"  Play", "  Next"}},
        {source(LectureEnEcoute::joue, PilotageEnEcoute::refuse), {}},
        {source(LectureEnEcoute::joue, PilotageEnEcoute::impossible), {}},
    };
    // One menu serves all five cases, so each opening must also drop the commands of the case
    // before: the fourth expects none right after the third showed two.
    menu({});
    for (const auto& [enEcoute, commandes] : cas) {
        etat_->enEcouteFactice.regle(enEcoute ? EtatEnEcoute::depuis(*enEcoute) : EtatEnEcoute::rienNeJoue());
        const auto vues = ouvre();
        // Keeps the menu's order, so the comparison also checks that Next follows Pause or Play.
        std::vector<std::string> trouvees;
        for (const auto& ligne : vues)
            if (ligne.titre == "  Pause" || ligne.titre == "  Play" || ligne.titre == "  Next") trouvees.push_back(ligne.titre);
        EXPECT_EQ(trouvees, commandes) << vues.front().titre;
    }
}

TEST_F(MenuBrutTest, unePieceAllumeeSansVolumeOffreSesNiveauxDepuisZero) {
    menu({Piece::factice("Bureau", GenrePiece::autre, EtatPiece::allumee())});
    ouvre();
    // No volume was given, so the title falls back to 0% and the level checked in the submenu is
    // 0% as well.
    QAction* volume = action("  Volume · 0%");
    ASSERT_NE(volume, nullptr);
    const auto niveaux = lignes(*volume->menu());
    // The count comes from the menu's own table, so levels can be added in between without
    // touching this test. The two ends are fixed at 0% and 100%.
    ASSERT_EQ(niveaux.size(), std::size(MenuBrut::niveaux));
    EXPECT_EQ(niveaux.front(), (Ligne{"0%", true, true}));
    EXPECT_EQ(niveaux.back(), (Ligne{"100%", true, false}));
}

// Names and titles from outside read in the menu as the panel shows them: no line break, no direction
// override.
TEST_F(MenuBrutTest, lesTextesVenusDeDehorsSuiventLaRegleDuPanneau) {
    menu({Piece::factice("Salon\u202Eevil\nPirate", GenrePiece::autre, EtatPiece::allumee(), 0.5)});
    etat_->enEcouteFactice.regle(
        EtatEnEcoute::depuis({AppEnEcoute::spotify, LectureEnEcoute::joue,
                              MorceauEnEcoute{"Titre\u202Eevil", "Artiste\u2066", "Album", std::nullopt},
                              PilotageEnEcoute::autorise}));
    const auto vues = ouvre();
    EXPECT_EQ(vues.front().titre, "Spotify · playing · “Titre\uFFFDevil” — Artiste\uFFFD");
    // The room's name appears both in the heading, which lists the room that is on, and in its own
    // row. Each place has to show the cleaned name.
    EXPECT_THAT(vues, testing::Contains(testing::Field(&Ligne::titre, "Rooms · Salon\uFFFDevil Pirate")));
    EXPECT_THAT(vues, testing::Contains(
                          testing::Field(&Ligne::titre, testing::StartsWith("  Salon\uFFFDevil Pirate ("))));
}
