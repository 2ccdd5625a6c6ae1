/*
 * Builds the panel and the options menu over a given state, in real windows, and lets a test find,
 * read, click and photograph their items by name. montre has to come first, since the lookups go
 * through the views it creates. After a test changes the state it calls actualise, which runs the
 * pending events and lays both windows out again; clique and capture do so themselves. Launches
 * and requests to close the panel end up in `lancees` and `fermetures`.
 */
#include "tests/app/Panneau/ScenePanneau.hpp"

#include "app/EnEcoute/TableIdentites.hpp"
#include "tests/app/Panneau/ApplicationQt.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QTest>

#include <cstdlib>
#include <stdexcept>

namespace AuralinTests {

using namespace Auralin;

namespace {

// Through the items' tree: the delegates a Repeater makes are items of its parent, not its QObject children.
QQuickItem* cherche(QQuickItem* racine, const QString& nom) {
    // The search goes depth first and stops at the first match, so of two items with the same name
    // the earlier one in the tree is returned.
    if (!racine) return nullptr;
    if (racine->objectName() == nom) return racine;
    for (QQuickItem* enfant : racine->childItems())
        if (QQuickItem* trouve = cherche(enfant, nom)) return trouve;
    return nullptr;
}

} // namespace

ScenePanneau::ScenePanneau()
    : modele(
          [this](const std::filesystem::path& entree) {
              // Answers true, as if the app had opened, so the model carries on as after a
              // successful launch.
              lancees.push_back(entree);
              return true;
          },
          TableIdentites::standard()) {
    // The temporary folder stands for the system's data, so entries written in its "applications"
    // folder are found. The "maison" folder is not created, which keeps the user's own entries
    // out.
    setenv("XDG_DATA_HOME", donnees.filePath(QStringLiteral("maison")).toUtf8().constData(), 1);
    setenv("XDG_DATA_DIRS", donnees.path().toUtf8().constData(), 1);
    modele.fermePanneau = [this] { ++fermetures; };
}

ScenePanneau::~ScenePanneau() {
    // The views refer to the state, the model, the engine and the windows, so they go first, while
    // the environment is still the scene's.
    panneau.reset();
    menu.reset();
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DATA_DIRS");
}

void ScenePanneau::installe(AppSuivie app) {
    // Kept in a local so that it outlives any reference `ids` holds into it.
    const TableIdentites table = TableIdentites::standard();
    const auto& ids = table.de(appEnEcoute(app)).entreesBureau;
    QDir().mkpath(donnees.filePath(QStringLiteral("applications")));
    // A coloured rounded square as its icon, drawn as icons are (the body in the central 824/1024), so that
    // the tint and the frames have something to show.
    const QString icone = donnees.filePath(QString::fromStdString(ids.front()) + QStringLiteral(".png"));
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter peintre(&image);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setPen(Qt::NoPen);
    peintre.setBrush(app == AppSuivie::spotify ? QColor(30, 215, 96) : QColor(250, 45, 85));
    // 128 × 824 / 1024 = 103 for the body, which leaves (128 − 103) / 2 = 12.5 on each side.
    peintre.drawRoundedRect(QRectF(12.5, 12.5, 103, 103), 23, 23);
    peintre.end();
    image.save(icone);
    QFile entree(donnees.filePath(QStringLiteral("applications/") + QString::fromStdString(ids.front()) +
                                  QStringLiteral(".desktop")));
    entree.open(QIODevice::WriteOnly);
    // The icon is given by its full path, so no icon theme is needed. The file is written out and
    // closed when `entree` goes out of scope.
    entree.write("[Desktop Entry]\nType=Application\nName=App\nExec=true\nIcon=" + icone.toUtf8() + "\n");
}

void ScenePanneau::montre(std::shared_ptr<Etat> nouvel) {
    etat = std::move(nouvel);
    // Qualified: a test of the same compilation batch names its fixture PanneauVue.
    panneau =
        std::make_unique<Auralin::PanneauVue>(principal.executeur(), etat, modele, essai.moteur, fenetrePanneau);
    menu = std::make_unique<MenuVue>(principal.executeur(), etat, modele, essai.moteur, fenetreMenu);
    for (FenetreFlottante* fenetre : {&fenetrePanneau, &fenetreMenu}) {
        fenetre->show();
        // Items are laid out and clicked only in a window that is really shown. An exception stops
        // the test here, instead of letting every later check fail for an unclear reason.
        if (!QTest::qWaitForWindowExposed(fenetre)) throw std::runtime_error("fenêtre jamais montrée");
    }
    actualise();
}

void ScenePanneau::actualise() {
    // One round is not enough: handling the events changes the ideal sizes, and drawing at a new
    // size can change the layout again. The later rounds let both settle.
    for (int tour = 0; tour < 3; ++tour) {
        QCoreApplication::processEvents();
        fenetrePanneau.resize(panneau->tailleIdeale());
        fenetreMenu.resize(menu->tailleIdeale());
        // Positioners lay out when the window draws.
        fenetrePanneau.grabWindow();
        fenetreMenu.grabWindow();
    }
}

QQuickItem* ScenePanneau::element(const QString& nom) const {
    if (auto* item = cherche(panneau->racine(), nom)) return item;
    return cherche(menu->racine(), nom);
}

// A missing item counts as not visible, so a test that expects something hidden also passes when
// the item does not exist.
bool ScenePanneau::visible(const QQuickItem* item) {
    if (!item) return false;
    for (; item; item = item->parentItem())
        if (!item->isVisible()) return false;
    return true;
}

QPointF ScenePanneau::position(const QQuickItem* item) {
    return item->mapToScene(QPointF(0, 0));
}

// A missing item reads as an empty text, just like an item that has none.
QString ScenePanneau::texte(const QString& nom) const {
    const QQuickItem* item = element(nom);
    return item ? item->property("text").toString() : QString();
}

void ScenePanneau::clique(const QString& nom) {
    QQuickItem* item = element(nom);
    if (!item) return;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // The item's own window is used, so the same call works for the panel and for the menu. An
    // unknown name clicks nothing, and the test notices by the missing effect.
    QQuickWindow* fenetre = item->window();
    QTest::mouseClick(fenetre, Qt::LeftButton, {}, centre.toPoint());
    actualise();
}

void ScenePanneau::capture(const QString& nom) {
    actualise();
    // Qualified, because the method's own name hides the free function.
    AuralinTests::capture(fenetrePanneau, QStringLiteral("panneau-") + nom);
    AuralinTests::capture(fenetreMenu, QStringLiteral("menu-") + nom);
}

} // namespace AuralinTests
