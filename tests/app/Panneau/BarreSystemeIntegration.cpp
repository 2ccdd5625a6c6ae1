// The tray icon and its panel on a real X server with a real tray: trayer (XEmbed: the tray tells where the
// icon is) or gtk-sni-tray-standalone (StatusNotifierItem: no geometry, the panel goes to the pointer).
// xdotool clicks and types as the user would; `xdotool windowfocus` after a click on another program's
// window stands for the window manager's click-to-focus (there is none on the test's X server).
//
// Qt picks the tray protocol once per process, and a tray's bar keeps its colour: each test runs in a
// process of its own under ctest, and the tests of another tray are skipped when the program runs them all
// at once.

#include "app/Etat/Etat.hpp"
#include "app/Panneau/ControleurIndicateur.hpp"
#include "app/Panneau/ControleurPanneau.hpp"
#include "app/Panneau/ModelePanneau.hpp"
#include "app/Panneau/FenetreFlottante.hpp"
#include "app/Panneau/PlacementPanneau.hpp"
#include "app/Panneau/RectangleQt.hpp"
#include "tests/app/Panneau/CheminCapture.hpp"
#include "tests/app/Panneau/ContrasteBarre.hpp"
#include "tests/app/Panneau/PortailReglages.hpp"
#include "tests/commun/EnvoiAudioDoublure.hpp"
#include "tests/commun/PairXvfb.hpp"
#include "tests/commun/Processus.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDBusConnection>
#include <QImage>
#include <QPixmap>
#include <QQuickItem>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <tuple>

using namespace Auralin;
using namespace std::chrono_literals;

namespace {

enum class Barre { xembed, sni };

// A tray, and its bar's colour (six hex digits; empty: the tray's own).
struct Genre {
    Barre barre;
    std::string fond;
    bool operator==(const Genre&) const = default;
};

std::string valeur(const std::string& sortie, const std::string& cle) {
    const auto debut = sortie.find(cle + "=");
    if (debut == std::string::npos) return {};
    const auto fin = sortie.find('\n', debut);
    return sortie.substr(debut + cle.size() + 1, fin == std::string::npos ? fin : fin - debut - cle.size() - 1);
}

std::string racine() {
    const char* racine = std::getenv("AURALIN_RACINE");
    return racine ? racine : ".";
}

// The X server, its tray and the Qt application of this process, made once.
class Bureau {
public:
    static Bureau* pour(const Genre& genre) {
        // Stopped when the process ends.
        static std::optional<Genre> fait;
        static std::unique_ptr<Bureau> bureau;
        if (fait) return *fait == genre ? bureau.get() : nullptr;
        if (QCoreApplication::instance()) return nullptr; // another test of this program made its own
        fait = genre;
        bureau.reset(new Bureau(genre));
        return bureau.get();
    }

    // The bus of a StatusNotifierItem tray.
    const std::string& bus() const { return bus_; }

    ~Bureau() {
        autre_.reset();
        if (!dossier_.empty()) AuralinTests::PairXvfb::execute(racine() + "/outils/pair-barre.sh stop " + dossier_ + " 2>&1");
    }

    AuralinTests::PairXvfb xvfb;

    // A window of another program, at (x, y).
    std::string autreProgramme(int x, int y) {
        autre_ = std::make_unique<AuralinTests::Processus>(std::vector<std::string>{
            "xmessage", "-geometry", "+" + std::to_string(x) + "+" + std::to_string(y), "autre programme"});
        std::string id;
        for (int i = 0; i < 50 && id.empty(); ++i) {
            QTest::qWait(100);
            id = AuralinTests::PairXvfb::execute("DISPLAY=" + xvfb.affichage() + " xdotool search --name '^xmessage$' 2>/dev/null | head -n 1");
            while (!id.empty() && id.back() == '\n') id.pop_back();
        }
        return id;
    }

    void capture(const QString& nom) {
        AuralinTests::PairXvfb::execute("import -display " + xvfb.affichage() + " -window root '" +
                                        AuralinTests::cheminCapture(nom).toStdString() + "' 2>&1");
    }

private:
    explicit Bureau(const Genre& genre) {
        const auto sortie = AuralinTests::PairXvfb::execute(
            racine() + "/outils/pair-barre.sh start " + (genre.barre == Barre::xembed ? "xembed " : "sni ") +
            xvfb.affichage() + " " + genre.fond + " 2>&1");
        dossier_ = valeur(sortie, "DOSSIER");
        if (dossier_.empty()) throw std::runtime_error("pair-barre.sh ne démarre pas : " + sortie);
        // Without a bus of its own Qt would start one that outlives the test; the XEmbed tray gets a dead one.
        bus_ = valeur(sortie, "BUS");
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_.empty() ? "unix:path=/nonexistent/auralin-tests" : bus_.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("QT_FONT_DPI", "96", 1);
        ::setenv("AURALIN_APPARENCE", "claire", 1);
        static int argc = 1;
        static char nom[] = "tests_panneau_integration";
        static char* argv[] = {nom, nullptr};
        new QApplication(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
    }

    std::string dossier_;
    std::string bus_;
    std::unique_ptr<AuralinTests::Processus> autre_;
};

class BarreSysteme : public testing::Test {
protected:
    void prepare(Barre barre, const std::string& fond = {}) {
        bureau_ = Bureau::pour(Genre{barre, fond});
        if (!bureau_) GTEST_SKIP() << "une autre zone de notification est déjà en place dans ce processus";
        etat_ = Etat::cree(temps_.executeur(), std::make_shared<AuralinTests::EnvoiAudioDoublure>(),
                           Preferences::apercu(temps_.executeur()), {}, [](const std::string&) {});
        controleur_ = std::make_unique<ControleurPanneau>(
            *etat_, temps_.executeur(), [](const std::string&) {}, [] { return RechercheMisesAJour::indisponible; },
            [] {});
        temps_.avance(0s);
    }

    void TearDown() override {
        controleur_.reset();
        etat_.reset();
    }

    bool clic(int x, int y) {
        return bureau_->xvfb.xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }

    bool attends(const std::function<bool()>& condition) {
        return QTest::qWaitFor([&] {
            temps_.avance(0s);
            return condition();
        }, 10000);
    }

    AuralinTests::TempsVirtuel temps_{AuralinTests::TempsVirtuel::Dehors::aucun};
    Bureau* bureau_ = nullptr;
    std::shared_ptr<Etat> etat_;
    std::unique_ptr<ControleurPanneau> controleur_;
};

TEST_F(BarreSysteme, sousXEmbedLePanneauTombeSousLIconeEtUnClicAilleursOuEchapLeFerment) {
    prepare(Barre::xembed);
    QSystemTrayIcon& icone = controleur_->icone();
    // Embedded in the tray, at the top right of the screen (before that the icon's window sits at the origin).
    ASSERT_TRUE(attends([&] { return !icone.geometry().isEmpty() && icone.geometry().x() > 320; }));
    QTest::qWait(300);
    const QRect r = icone.geometry();
    ASSERT_TRUE(clic(r.center().x(), r.center().y()));
    ASSERT_TRUE(attends([&] { return controleur_->ouvert(); }));
    FenetreFlottante& panneau = *controleur_->panneau();
    const QRect zone = QGuiApplication::primaryScreen()->availableGeometry();
    const auto attendu = PlacementPanneau::panneau(
        panneau.width(), panneau.height(), rectangle(r), rectangle(zone));
    ASSERT_TRUE(attendu);
    EXPECT_TRUE(attends([&] { return panneau.geometry().topLeft() == QPoint(int(attendu->x), int(attendu->y)); }))
        << panneau.geometry().x() << "," << panneau.geometry().y();
    EXPECT_EQ(panneau.geometry().top(), r.bottom() + 1); // its top edge touches the icon's bottom
    ASSERT_TRUE(attends([&] { return panneau.isActive(); }));
    bureau_->capture(QStringLiteral("barre-xembed-panneau"));

    // A click on the icon while open closes it, and does not open it again.
    ASSERT_TRUE(clic(r.center().x(), r.center().y()));
    ASSERT_TRUE(attends([&] { return !controleur_->ouvert(); }));
    EXPECT_EQ(controleur_->derniereFermeture(), ControleurPanneau::Fermeture::icone);
    QTest::qWait(300);
    EXPECT_FALSE(controleur_->ouvert());

    // Two quick clicks on the icon: the first opens the panel, the second, which the tray reports as a
    // double click alone, closes it.
    QSignalSpy montre(&panneau, &QWindow::visibleChanged);
    ASSERT_TRUE(bureau_->xvfb.xdotool("click --repeat 2 --delay 100 1"));
    ASSERT_TRUE(attends([&] { return montre.count() == 2; }));
    EXPECT_FALSE(controleur_->ouvert());
    EXPECT_EQ(controleur_->derniereFermeture(), ControleurPanneau::Fermeture::icone);

    // The options button opens the menu, which leaves the keyboard to the panel; Escape closes the menu,
    // then the panel.
    controleur_->bascule(r.center());
    ASSERT_TRUE(attends([&] { return panneau.isActive(); }));
    QQuickItem* plus = panneau.contentItem()->childItems().value(0)->findChild<QQuickItem*>("panneau.plus");
    ASSERT_NE(plus, nullptr);
    const QPoint centrePlus = panneau.mapToGlobal(plus->mapToScene(QPointF(plus->width() / 2, plus->height() / 2)).toPoint());
    ASSERT_TRUE(clic(centrePlus.x(), centrePlus.y()));
    ASSERT_TRUE(attends([&] { return controleur_->menu() && controleur_->menu()->isExposed(); }));
    FenetreFlottante& menu = *controleur_->menu();
    const auto attenduMenu = PlacementPanneau::menu(
        rectangle(panneau.geometry()), menu.width(), menu.height(), rectangle(zone));
    ASSERT_TRUE(attenduMenu);
    EXPECT_TRUE(attends([&] { return menu.geometry().topLeft() == QPoint(int(attenduMenu->x), int(attenduMenu->y)); }))
        << menu.geometry().x() << "," << menu.geometry().y();
    QTest::qWait(300);
    bureau_->capture(QStringLiteral("barre-xembed-menu"));
    EXPECT_TRUE(panneau.isActive());
    ASSERT_TRUE(bureau_->xvfb.xdotool("key Escape"));
    ASSERT_TRUE(attends([&] { return !controleur_->modele().menuOuvert() && !menu.isVisible(); }));
    EXPECT_TRUE(controleur_->ouvert());
    ASSERT_TRUE(bureau_->xvfb.xdotool("key Escape"));
    ASSERT_TRUE(attends([&] { return !controleur_->ouvert(); }));
    EXPECT_EQ(controleur_->derniereFermeture(), ControleurPanneau::Fermeture::echap);

    // The volume indicator: top right for a press made while the panel is closed, gone 1.5 s after it (on
    // the test's clock); a press made while the panel is open never shows.
    ReglageTouches reglage;
    reglage.numero = 1;
    reglage.noms = {"Salon"};
    reglage.niveau = 0.4;
    etat_->dernierReglageTouches.regle(reglage);
    ASSERT_TRUE(attends([&] { return controleur_->indicateur().fenetre() && controleur_->indicateur().fenetre()->isExposed(); }));
    FenetreFlottante& indicateur = *controleur_->indicateur().fenetre();
    const QRect ecran = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(indicateur.geometry(), QRect(ecran.x() + ecran.width() - 310, ecran.y() + 6, 300, 69));
    QTest::qWait(300);
    bureau_->capture(QStringLiteral("barre-xembed-indicateur"));
    temps_.avance(1499ms);
    EXPECT_TRUE(indicateur.isVisible());
    temps_.avance(1ms);
    EXPECT_FALSE(indicateur.isVisible());
    controleur_->bascule(r.center());
    reglage.numero = 2;
    etat_->dernierReglageTouches.regle(reglage);
    temps_.avance(0s);
    controleur_->ferme(ControleurPanneau::Fermeture::geste);
    temps_.avance(3s);
    EXPECT_FALSE(indicateur.isVisible());

    // A click in another program, which the window manager would give the keyboard to.
    controleur_->bascule(r.center());
    ASSERT_TRUE(attends([&] { return panneau.isActive(); }));
    const std::string autre = bureau_->autreProgramme(20, 380);
    ASSERT_FALSE(autre.empty());
    ASSERT_TRUE(bureau_->xvfb.xdotool("mousemove 40 395 click 1 windowfocus " + autre));
    ASSERT_TRUE(attends([&] { return !controleur_->ouvert(); }));
    EXPECT_EQ(controleur_->derniereFermeture(), ControleurPanneau::Fermeture::clicAilleurs);
}

TEST_F(BarreSysteme, sousStatusNotifierItemLePanneauSOuvreAuPointeur) {
    prepare(Barre::sni);
    ASSERT_TRUE(attends([&] { return controleur_->icone().isVisible(); }));
    QTest::qWait(1000); // the host draws the new item
    bureau_->capture(QStringLiteral("barre-sni-avant"));
    // The host's bar takes the top right quarter; its one icon sits at one end.
    const QRect zone = QGuiApplication::primaryScreen()->geometry();
    std::optional<QPoint> pointeur;
    for (int x = zone.width() - 12; x > zone.width() * 3 / 4 && !pointeur; x -= 8) {
        clic(x, 12);
        if (QTest::qWaitFor([&] { return controleur_->ouvert(); }, 300)) pointeur = QPoint(x, 12);
    }
    ASSERT_TRUE(pointeur) << "l'hôte n'a pas activé l'icône";
    EXPECT_TRUE(controleur_->icone().geometry().isEmpty()); // the host gives no geometry
    FenetreFlottante& panneau = *controleur_->panneau();
    const QRect disponible = QGuiApplication::primaryScreen()->availableGeometry();
    const int x = std::min(std::max(pointeur->x(), disponible.x() + 12), disponible.right() + 1 - 12 - panneau.width());
    EXPECT_TRUE(attends([&] { return panneau.geometry().topLeft() == QPoint(x, std::max(pointeur->y(), disponible.y())); }))
        << panneau.geometry().x() << "," << panneau.geometry().y();
    bureau_->capture(QStringLiteral("barre-sni-panneau"));
}

// The tray icon on a black bar and on a white one, as the tray shows it: the pixels of the screen where it
// sits, at 3:1 against the bar, trace a shape of the icon's size. Under StatusNotifierItem the desktop then
// turns dark (the settings portal says so): the icon is drawn again in the dark appearance's ink, and still
// shows.
class BarreColoree : public BarreSysteme, public testing::WithParamInterface<std::tuple<Barre, const char*>> {
protected:
    // Where the icon is: its geometry under XEmbed; under StatusNotifierItem, the host's bar, found at the
    // top right as the pixels of its colour (the screen around is black).
    QRect zoneIcone(const QImage& ecran, const QColor& fond) {
        const QRect geometrie = controleur_->icone().geometry();
        if (!geometrie.isEmpty()) return geometrie;
        QRect barre;
        for (int y = 0; y < 40; ++y)
            for (int x = ecran.width() * 3 / 4; x < ecran.width(); ++x)
                if (ecran.pixel(x, y) == fond.rgb()) barre |= QRect(x, y, 1, 1);
        return barre;
    }

    // Measures what shows of the icon on the bar, and saves the bar's corner, enlarged, as `nom`.
    void mesure(const QColor& fond, const QString& nom) {
        QTest::qWait(1000); // the tray draws the new picture
        const QImage ecran = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QRect zone = zoneIcone(ecran, fond);
        ASSERT_FALSE(zone.isEmpty()) << nom.toStdString() << " : pas de barre de cette couleur";
        const QImage icone = ecran.copy(zone);
        // The bar around the icon is of the colour asked.
        int fonds = 0;
        for (int y = 0; y < icone.height(); ++y)
            for (int x = 0; x < icone.width(); ++x)
                fonds += icone.pixel(x, y) == fond.rgb();
        EXPECT_GE(fonds, icone.width() * icone.height() / 10) << nom.toStdString();
        const auto vus = AuralinTests::visibles(icone, fond);
        EXPECT_GE(vus.nombre, 40) << nom.toStdString();
        EXPECT_GE(vus.etendue.width(), 10) << nom.toStdString();
        EXPECT_GE(vus.etendue.height(), 12) << nom.toStdString();
        // One icon, not the whole bar.
        EXPECT_LE(vus.etendue.width(), 32) << nom.toStdString();
        const QRect coin(ecran.width() - 160, 0, 160, 40);
        ecran.copy(coin).scaled(coin.size() * 4).save(AuralinTests::cheminCapture(nom));
    }
};

TEST_P(BarreColoree, lIconeSeVoitSurLaBarre) {
    const auto [barre, fond] = GetParam();
    prepare(barre, fond);
    const QColor couleur(QStringLiteral("#") + QLatin1String(fond));
    const QString nom = QStringLiteral("barre-") + (barre == Barre::xembed ? "xembed-" : "sni-") +
                        (couleur == Qt::black ? "noire" : "blanche");
    if (barre == Barre::xembed) {
        ASSERT_TRUE(attends([&] { return !controleur_->icone().geometry().isEmpty() && controleur_->icone().geometry().x() > 320; }));
        mesure(couleur, nom);
        return;
    }
    // The desktop's appearance from a settings portal on the tray's bus: light first.
    AuralinTests::PortailReglages portail;
    portail.valeurs["org.freedesktop.appearance color-scheme"] = 2u;
    QDBusConnection connexion = QDBusConnection::connectToBus(QString::fromStdString(bureau_->bus()), "portail");
    ASSERT_TRUE(connexion.isConnected());
    ASSERT_TRUE(connexion.registerVirtualObject("/org/freedesktop/portal/desktop", &portail));
    ASSERT_TRUE(connexion.registerService("org.freedesktop.portal.Desktop"));
    controleur_.reset();
    ::unsetenv("AURALIN_APPARENCE");
    controleur_ = std::make_unique<ControleurPanneau>(
        *etat_, temps_.executeur(), [](const std::string&) {}, [] { return RechercheMisesAJour::indisponible; }, [] {});
    ::setenv("AURALIN_APPARENCE", "claire", 1);
    temps_.avance(0s);
    ASSERT_TRUE(attends([&] { return controleur_->icone().isVisible(); }));
    mesure(couleur, nom + QStringLiteral("-claire"));

    const int dessinees = controleur_->iconesDessinees();
    const qint64 avant = controleur_->icone().icon().pixmap(72).toImage().cacheKey();
    portail.change(connexion, "org.freedesktop.appearance", "color-scheme", 1u);
    ASSERT_TRUE(attends([&] { return controleur_->iconesDessinees() == dessinees + 1; }));
    EXPECT_NE(controleur_->icone().icon().pixmap(72).toImage().cacheKey(), avant);
    mesure(couleur, nom + QStringLiteral("-sombre"));
    controleur_.reset();
    QDBusConnection::disconnectFromBus("portail");
}

INSTANTIATE_TEST_SUITE_P(NoireEtBlanche, BarreColoree,
                         testing::Values(std::make_tuple(Barre::xembed, "000000"), std::make_tuple(Barre::xembed, "ffffff"),
                                         std::make_tuple(Barre::sni, "000000"), std::make_tuple(Barre::sni, "ffffff")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Barre::xembed ? "xembed" : "sni") +
                                    (std::string(std::get<1>(info.param)) == "000000" ? "Noire" : "Blanche");
                         });

} // namespace

// Fontconfig keeps its caches until the process ends, by design: not a leak of ours. Nor is what Qt D-Bus
// holds when the test's portal connection leaves as the process ends, which it warns of ("had owner '' but we
// thought it was …"): once in about 80 runs on a busy machine, 181 bytes allocated inside libQt6DBus.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libQt6DBus.so\n"; }
