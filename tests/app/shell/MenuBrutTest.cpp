// The plain tray menu given the state, on Qt's offscreen platform: what each room offers, the source
// submenu, and the icon lit only while a room is on. Preview rooms stand in for the sender's.

#include "app/Etat/Etat.hpp"
#include "app/Etat/Preferences.hpp"
#include "app/shell/MenuBrut.hpp"
#include "tests/app/shell/ApplicationQt.hpp"
#include "tests/commun/EnvoiAudioDoublure.hpp"

#include <QAction>
#include <QMenu>

#include <asio/io_context.hpp>

#include <gmock/gmock.h>

using namespace Auralin;
using testing::ElementsAre;

namespace {

struct Ligne {
    std::string titre;
    bool active;
    bool cochee;
    friend bool operator==(const Ligne&, const Ligne&) = default;
    friend std::ostream& operator<<(std::ostream& flux, const Ligne& ligne) {
        return flux << "{\"" << ligne.titre << "\", " << ligne.active << ", " << ligne.cochee << "}";
    }
};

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
        menu_.reset();
        etat_.reset();
        tourne();
        ApplicationQt::TearDown();
    }

    MenuBrut& menu(std::vector<Piece> pieces) {
        etat_->piecesFactices.regle(std::move(pieces));
        menu_.emplace(etat_, io_.get_executor(), [] {});
        tourne();
        return *menu_;
    }
    // Runs what the main executor holds (a context that ran out of work must be restarted first).
    void tourne() {
        io_.restart();
        io_.poll();
    }
    std::vector<Ligne> ouvre() {
        Q_EMIT menu_->menu().aboutToShow();
        return lignes(menu_->menu());
    }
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
    ASSERT_GE(vues.size(), 6u);
    EXPECT_EQ(vues[2].titre.rfind("Rooms · ", 0), 0u) << vues[2].titre;
    EXPECT_TRUE(vues[3].active && vues[3].cochee) << vues[3]; // connecting: on, a choice turns it off
    EXPECT_TRUE(vues[4].active && !vues[4].cochee) << vues[4]; // off: a choice turns it on
    EXPECT_FALSE(vues[5].active) << vues[5];                   // cannot be played: informative only
    EXPECT_EQ(vues.back(), (Ligne{"Quit Auralin", true, false}));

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
    EXPECT_THAT(vues, testing::Contains(Ligne{"  No rooms found (is avahi-daemon running?)", false, false}));
    QAction* sources = action("Source: process 4242");
    ASSERT_NE(sources, nullptr);
    EXPECT_THAT(lignes(*sources->menu()),
                ElementsAre(Ligne{"Automatic (the app that’s playing)", false, false}, Ligne{"—", true, false},
                            Ligne{"Spotify", false, false}, Ligne{"Music", false, false},
                            Ligne{"Podcasts", false, false}, Ligne{"process 4242", false, true}));
}
