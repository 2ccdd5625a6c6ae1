// The update window offscreen, driven by the update's course as in the program: its buttons, Return and
// Escape, the busy step, and screenshots of every screen in English and French, light and dark
// (build/…/captures/*.png).

#include "app/Etat/Etat.hpp"
#include "app/Etat/Langue.hpp"
#include "app/Panneau/ControleurPanneau.hpp"
#include "app/Panneau/FenetreSimple.hpp"
#include "app/shell/ParcoursMiseAJour.hpp"
#include "fondation/Sommeil.hpp"
#include "tests/app/Panneau/CheminCapture.hpp"
#include "tests/app/shell/ApplicationQt.hpp"
#include "tests/commun/EnvoiAudioDoublure.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

using namespace std::chrono_literals;
using Auralin::EcranMiseAJour;
using Auralin::ReponseMiseAJour;
using Auralin::ResultatInstallation;

namespace {

class FenetreMiseAJour : public AuralinTests::ApplicationQt {
protected:
    void SetUp() override {
        ApplicationQt::SetUp();
        etat_ = Auralin::Etat::cree(temps_.executeur(), std::make_shared<AuralinTests::EnvoiAudioDoublure>(),
                                    Auralin::Preferences::apercu(temps_.executeur()), {}, [](const std::string&) {});
        creeControleur();
        creeParcours();
        temps_.avance(0s);
    }

    // The controller reads the appearance when it is made.
    void creeControleur() {
        parcours_.reset();
        controleur_ = std::make_unique<Auralin::ControleurPanneau>(
            *etat_, temps_.executeur(), [this](const std::string& ligne) { journal_.push_back(ligne); },
            [] { return Auralin::RechercheMisesAJour::lancee; }, [] {});
    }

    void creeParcours() {
        Auralin::ParcoursMiseAJour::Actions actions;
        actions.montre = [this](const EcranMiseAJour& ecran) {
            controleur_->montreMiseAJour(ecran, [this](ReponseMiseAJour reponse) { parcours_->repond(reponse); });
        };
        actions.installe = [this] { return installation(); };
        actions.renonce = [this] { ++renoncements_; };
        actions.relance = [](const std::filesystem::path&) {};
        actions.journal = [](const std::string&) {};
        parcours_ = std::make_unique<Auralin::ParcoursMiseAJour>(temps_.executeur(), "0.1.0", std::move(actions));
    }

    void TearDown() override {
        parcours_.reset();
        controleur_.reset();
        etat_.reset();
        ApplicationQt::TearDown();
    }

    asio::awaitable<ResultatInstallation> installation() {
        co_await Auralin::dors(1s);
        co_return resultat_;
    }

    static Auralin::FluxMiseAJour flux() {
        Auralin::FluxMiseAJour flux;
        flux.version = "0.2.0";
        flux.versionAffichee = "0.2";
        flux.notes = "• Two rooms at once, in step.\n• The panel opens under its icon on XEmbed trays.\n"
                     "• Fewer dropouts on busy Wi-Fi.";
        return flux;
    }

    Auralin::FenetreSimple& fenetre() { return *controleur_->miseAJour(); }
    QQuickItem* element(const char* nom) {
        QQuickItem* trouve =
            fenetre().contentItem()->childItems().value(0)->findChild<QQuickItem*>(QString::fromLatin1(nom));
        if (trouve == nullptr) ADD_FAILURE() << nom << " absent";
        return trouve;
    }

    // The busy wheel fades in over a quarter of a second: its screenshot waits longer.
    void capture(const QString& nom, std::chrono::milliseconds rendu = 50ms) {
        QTest::qWait(static_cast<int>(rendu.count()));
        ASSERT_TRUE(fenetre().grabWindow().save(AuralinTests::cheminCapture(nom)));
    }

    AuralinTests::TempsVirtuel temps_{AuralinTests::TempsVirtuel::Dehors::aucun};
    std::shared_ptr<Auralin::Etat> etat_;
    std::unique_ptr<Auralin::ControleurPanneau> controleur_;
    std::unique_ptr<Auralin::ParcoursMiseAJour> parcours_;
    std::vector<std::string> journal_;
    int renoncements_ = 0;
    // The program's copy, the user's own: replaced.
    static inline const ResultatInstallation remplacee{true, "/home/u/.local/bin/auralin", false};
    ResultatInstallation resultat_ = remplacee;
};

// One test for the window's behaviour and its screenshots: the busy wheel's animation registers with Qt's
// animation timer, which outlives the QApplication of a test and would reach a freed driver in the next one.
TEST_F(FenetreMiseAJour, suitLeParcoursAuClavierEtALaSourisPuisSeCaptureEnAnglaisEtEnFrancais) {
    parcours_->trouvee(flux());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre()));
    EXPECT_EQ(element("panneau.miseAJour.titre")->property("text").toString(), QStringLiteral("Auralin 0.2 is available."));
    EXPECT_TRUE(element("panneau.miseAJour.notes")->isVisible());
    EXPECT_FALSE(element("panneau.miseAJour.detail")->isVisible());
    EXPECT_EQ(journal_.back(), "mises à jour : fenêtre « nouvelle version » ouverte");

    // Later: the window goes, and its going is not a second answer.
    QQuickItem* plusTard = element("panneau.miseAJour.secondaire");
    QTest::mouseClick(&fenetre(), Qt::LeftButton, {}, plusTard->mapToScene(QPointF(20, 20)).toPoint());
    EXPECT_FALSE(fenetre().isVisible());
    EXPECT_EQ(renoncements_, 1);

    parcours_->trouvee(flux());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre()));
    QTest::keyClick(&fenetre(), Qt::Key_Escape);
    EXPECT_FALSE(fenetre().isVisible());
    EXPECT_EQ(renoncements_, 2);

    parcours_->trouvee(flux());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre()));
    QTest::keyClick(&fenetre(), Qt::Key_Return);
    EXPECT_TRUE(fenetre().isVisible()); // the same window follows the installation
    EXPECT_TRUE(element("panneau.miseAJour.occupe")->isVisible());
    EXPECT_FALSE(element("panneau.miseAJour.principal")->isVisible());
    QTest::keyClick(&fenetre(), Qt::Key_Return); // no button while busy
    EXPECT_EQ(parcours_->ecran()->etape, EcranMiseAJour::Etape::installation);

    // Closed while it installs: the end brings the window back.
    fenetre().close();
    temps_.avance(1s);
    EXPECT_TRUE(fenetre().isVisible());
    EXPECT_EQ(parcours_->ecran()->etape, EcranMiseAJour::Etape::installee);
    EXPECT_EQ(renoncements_, 2);
    // OK on a screen that only informs closes it.
    parcours_->aJour();
    QTest::keyClick(&fenetre(), Qt::Key_Return);
    EXPECT_FALSE(fenetre().isVisible());

    for (const char* apparence : {"claire", "sombre"}) {
        const AuralinTests::VariableEnvironnement palette("AURALIN_APPARENCE", apparence);
        creeControleur();
        temps_.avance(0s);
        for (const auto langue : Auralin::toutesLesLangues) {
            creeParcours();
            const std::string code(Auralin::valeurBrute(langue).substr(0, 2));
            // The user's language, as the program reads it: the screens made when the installation ends
            // follow it.
            const AuralinTests::VariableEnvironnement langage("LANGUAGE", code);
            const QString suffixe =
                QStringLiteral("-%1-%2").arg(QLatin1String(apparence), QString::fromStdString(code));
            parcours_->trouvee(flux());
            capture("mise-a-jour-trouvee" + suffixe);
            parcours_->repond(ReponseMiseAJour::principale);
            capture("mise-a-jour-installation" + suffixe, 300ms);
            temps_.avance(1s);
            capture("mise-a-jour-installee" + suffixe);
            parcours_->echec(Auralin::ErreurMiseAJour("Could not resolve host: maj.exemple", "curl", 6));
            capture("mise-a-jour-echec" + suffixe);
            parcours_->aJour();
            capture("mise-a-jour-a-jour" + suffixe);

            // A copy that a package manager owns: the verified update waits in a folder.
            resultat_ = {false, "/home/u/.cache/auralin/mises-a-jour/Auralin-0.2.0.AppImage", true};
            creeParcours();
            parcours_->trouvee(flux());
            parcours_->repond(ReponseMiseAJour::principale);
            temps_.avance(1s);
            EXPECT_TRUE(element("panneau.miseAJour.detail")->isVisible());
            capture("mise-a-jour-deposee" + suffixe);
            resultat_ = remplacee;
        }
    }
}

} // namespace

// The software scene graph keeps a painted texture of the window's last frame that no one frees when a
// QApplication goes while the program runs on (these tests make one per test): Qt's, not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:QSGTexture::QSGTexture\nleak:QRasterPaintEngine\nleak:QImageData::create\nleak:libQt6Gui.so\n"
           "leak:libQt6Quick.so\n";
}
