// The volume indicator on virtual time: when it shows, where, what it says and when it goes away.

#include "app/Etat/Texte.hpp"
#include "app/Panneau/ControleurIndicateur.hpp"
#include "app/Panneau/FenetreFlottante.hpp"
#include "app/Panneau/SymboleHautParleur.hpp"
#include "fondation/Observation.hpp"
#include "tests/app/Panneau/ApplicationQt.hpp"
#include "tests/app/Panneau/MoteurEssai.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <QTest>

#include <string>
#include <vector>

using namespace Auralin;
using namespace std::chrono_literals;

namespace {

// A press as the state publishes it. The number tells one press from the next, so a test that
// wants a new showing must change it; a name left empty (nullopt) stands for a room whose name is
// not known. The maximum flag follows from the level: 1 and 1.2 set it, 0.5 does not.
ReglageTouches reglage(int numero, std::vector<std::optional<std::string>> noms, double niveau = 0.5,
                       bool muet = false) {
    ReglageTouches r;
    r.numero = numero;
    r.noms = std::move(noms);
    r.niveau = niveau;
    r.muet = muet;
    r.maximum = niveau >= 1;
    return r;
}

class Indicateur : public testing::Test {
protected:
    // The registry comes first because the observable is built on it, and so it is also destroyed
    // after it.
    struct Source {
        RegistreObservation registre;
        Observable<std::optional<ReglageTouches>> dernier{registre};
    };

    // The controller gets functions, not values: it reads the last press and the panel's state
    // through the fixture when it needs them, so a test changes them by setting the members.
    void SetUp() override {
        indicateur_ = std::make_unique<ControleurIndicateur>(
            temps_.executeur(), [this] { return source_.dernier(); }, [this] { return panneauOuvert_; },
            [this](const std::string& ligne) { journal_.push_back(ligne); }, essai_.moteur, essai_.palette);
    }

    // Publishes the press, then advances by zero so that the work queued on the virtual executor
    // runs without any time passing. Without this step the controller would not have reacted yet.
    void presse(ReglageTouches r) {
        source_.dernier.regle(std::move(r));
        temps_.avance(0s);
    }

    // The root of the QML view, or null when the window has no child yet. The window itself must
    // exist, so call this only after a press has been shown.
    QQuickItem* racine() { return indicateur_->fenetre()->contentItem()->childItems().value(0); }

    AuralinTests::MoteurEssai essai_;
    AuralinTests::TempsVirtuel temps_{AuralinTests::TempsVirtuel::Dehors::aucun};
    Source source_;
    bool panneauOuvert_ = false;
    std::vector<std::string> journal_;
    // Declared last so that it is destroyed first: its callbacks, its clock and its engine all
    // belong to the members above.
    std::unique_ptr<ControleurIndicateur> indicateur_;
};

TEST_F(Indicateur, apparaitEnHautADroiteSansPrendreLaMainEtSEffaceApresUneSecondeEtDemie) {
    EXPECT_EQ(indicateur_->fenetre(), nullptr);
    presse(reglage(1, {"Salon"}));
    ASSERT_TRUE(indicateur_->visible());
    FenetreFlottante& fenetre = *indicateur_->fenetre();
    EXPECT_TRUE(fenetre.isVisible());
    const QRect zone = QGuiApplication::primaryScreen()->availableGeometry();
    // A window 300 wide placed 310 from the right edge leaves a margin of 10. With an area
    // starting at 0 and 1000 wide, x is 690 and the window ends at 990.
    EXPECT_EQ(fenetre.geometry(), QRect(zone.x() + zone.width() - 310, zone.y() + 6, 300, 69));
    EXPECT_TRUE(fenetre.flags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(fenetre.flags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(fenetre.opacity(), 1.0); // no compositor here: no fade
    EXPECT_EQ(journal_, std::vector<std::string>{"indicateur de volume : fenêtre créée (première touche retenue)"});

    // One millisecond short of the delay and then exactly on it, which pins the 1.5 s from both
    // sides.
    temps_.avance(1499ms);
    EXPECT_TRUE(fenetre.isVisible());
    temps_.avance(1ms);
    EXPECT_FALSE(fenetre.isVisible());
    EXPECT_FALSE(indicateur_->visible());
    EXPECT_EQ(journal_.back(),
              "indicateur de volume : effacé 1.50 s après la dernière pression (1 réglage(s) montré(s) en 1.50 s)");

    // The window is kept: a later press shows it again, without a second creation.
    presse(reglage(2, {"Salon"}));
    EXPECT_TRUE(fenetre.isVisible());
    EXPECT_EQ(indicateur_->fenetresCreees(), 1);
}

TEST_F(Indicateur, chaquePressionRepousseLEffacementEtCompteDansLaLigne) {
    presse(reglage(1, {"Salon"}));
    temps_.avance(1s);
    presse(reglage(2, {"Salon", "Cuisine"}));
    // The second press came at 1 s, so the erase is due at 2.5 s: still shown at 2.499 s, well
    // past the 1.5 s of the first press. The line counts its total from the first press, hence
    // 2.50 s.
    temps_.avance(1499ms);
    EXPECT_TRUE(indicateur_->visible());
    temps_.avance(1ms);
    EXPECT_FALSE(indicateur_->visible());
    ASSERT_TRUE(indicateur_->dernierEffacement());
    EXPECT_EQ(indicateur_->dernierEffacement()->misesAJour, 2);
    EXPECT_EQ(journal_.back(),
              "indicateur de volume : effacé 1.50 s après la dernière pression (2 réglage(s) montré(s) en 2.50 s)");
}

TEST_F(Indicateur, unePressionPanneauOuvertNEstJamaisMontreeEtLeMemeNumeroNiRienNeChangentRien) {
    panneauOuvert_ = true;
    presse(reglage(7, {"Salon"}));
    EXPECT_EQ(indicateur_->fenetre(), nullptr);
    panneauOuvert_ = false;
    // The state publishing the same press again (or nothing) after the panel closed shows nothing.
    source_.dernier.modifie([](auto&) {});
    // The empty modification publishes press 7 again unchanged. Its number was already used up
    // while the panel was open, so only a new number, 8 below, brings the window.
    temps_.avance(0s);
    source_.dernier.regle(std::nullopt);
    temps_.avance(0s);
    EXPECT_EQ(indicateur_->fenetre(), nullptr);
    EXPECT_TRUE(journal_.empty());
    presse(reglage(8, {"Salon"}));
    EXPECT_TRUE(indicateur_->visible());
}

TEST_F(Indicateur, masquerLEffaceAussitotAvecLesChiffresDuMomentEtUneSeuleFois) {
    indicateur_->masque(); // nothing shown: nothing happens
    EXPECT_TRUE(journal_.empty());
    presse(reglage(1, {std::nullopt}));
    temps_.avance(400ms);
    indicateur_->masque();
    EXPECT_FALSE(indicateur_->fenetre()->isVisible());
    EXPECT_EQ(journal_.back(),
              "indicateur de volume : effacé 0.40 s après la dernière pression (1 réglage(s) montré(s) en 0.40 s)");
    // The line count is taken after the hiding, then time runs past the 1.5 s at which the pending
    // erase would have written a second line.
    const auto lignes = journal_.size();
    temps_.avance(3s); // the cancelled erase does not run
    EXPECT_EQ(journal_.size(), lignes);
}

TEST_F(Indicateur, ditOuVaLeVolumeEtDessineLeNiveau) {
    struct Cas {
        ReglageTouches reglage;
        const char* destination;
        int ondes;
        bool muet;
        double remplissage;
        const char* valeurLue;
    };
    // The fill is the level times a bar of 236, in whole pixels here: a third gives 78.67, so 79.
    // It stops at the full bar for 1.2 while the text still says 120%. Muting drops the waves and
    // changes the text but leaves the fill at 59. A single room is named; any other number of
    // rooms, none included, is counted. The press numbers run from 1 to 6 because a repeated one
    // would be ignored.
    const std::vector<Cas> cas{
        {reglage(1, {"Salon"}, 0.5), "Salon", 2, false, 118, "50%"},
        {reglage(2, {std::nullopt}, 1.0 / 3), "Saved room", 2, false, 79, "33%"},
        {reglage(3, {"A", "B"}, 0), "2 rooms", 0, false, 0, "0%"},
        {reglage(4, {}, 1.2), "0 rooms", 3, false, 236, "120%"},
        {reglage(5, {"Salon"}, 0.25, true), "Salon", 0, true, 59, "Muted"},
        // A name from the network, as the panel shows it.
        {reglage(6, {"Salon\u202Eevil\n"}, 0.5), "Salon\uFFFDevil ", 2, false, 118, "50%"},
    };
    for (const auto& c : cas) {
        // The zero-length advance inside presse makes the controller handle the press while
        // English is still in force.
        Texte::enLangue(Langue::anglais, [&] { presse(c.reglage); });
        QQuickItem* vue = racine();
        ASSERT_NE(vue, nullptr);
        SCOPED_TRACE(c.destination);
        EXPECT_EQ(vue->property("destination").toString().toStdString(), c.destination);
        EXPECT_EQ(vue->property("ondes").toInt(), c.ondes);
        EXPECT_EQ(vue->property("muet").toBool(), c.muet);
        EXPECT_DOUBLE_EQ(vue->property("remplissage").toDouble(), c.remplissage);
        EXPECT_EQ(vue->property("valeurLue").toString().toStdString(), c.valeurLue);
    }
}

// Silence wins over the level. Each threshold belongs to the step above it: exactly one third
// already gives two waves and exactly two thirds gives three, while levels outside 0 to 1 fall
// into the end steps.
TEST(SymboleHautParleur, suitLeNiveauEtLeSilence) {
    EXPECT_EQ(symboleHautParleur(0.8, true), SymboleHautParleur::muet);
    EXPECT_EQ(symboleHautParleur(0, false), SymboleHautParleur::sansOnde);
    EXPECT_EQ(symboleHautParleur(-0.1, false), SymboleHautParleur::sansOnde);
    EXPECT_EQ(symboleHautParleur(0.01, false), SymboleHautParleur::uneOnde);
    EXPECT_EQ(symboleHautParleur(1.0 / 3, false), SymboleHautParleur::deuxOndes);
    EXPECT_EQ(symboleHautParleur(2.0 / 3, false), SymboleHautParleur::troisOndes);
    EXPECT_EQ(symboleHautParleur(1.5, false), SymboleHautParleur::troisOndes);
    // On a 2× screen the fill lands on half pixels; without a known scale it is left as it is.
    EXPECT_DOUBLE_EQ(largeurRemplie(0.333, 236, 2), 78.5);
    // 0.333 × 236 is 78.588. At scale 2 that is 157.176 device pixels, rounded to 157, hence the
    // 78.5 above; a scale of 0 skips the rounding.
    EXPECT_DOUBLE_EQ(largeurRemplie(0.333, 236, 0), 0.333 * 236);
}

TEST_F(Indicateur, capturesEnAnglaisEtEnFrancais) {
    for (const auto langue : toutesLesLangues) {
        Texte::enLangue(langue, [&] { presse(reglage(langue == Langue::anglais ? 1 : 2, {"Salon", "Cuisine"}, 0.6)); });
        // This wait is in real time, which the animations follow. The virtual clock stands still
        // meanwhile, so the indicator is not erased before the capture.
        QTest::qWait(200); // the bar's 0.1 s ease and the speaker's drawing
        AuralinTests::capture(*indicateur_->fenetre(),
                              QStringLiteral("indicateur-") + QString::fromUtf8(valeurBrute(langue).data(), 2));
    }
}

} // namespace
