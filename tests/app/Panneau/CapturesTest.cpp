// Pictures of the panel's small pieces in both appearances, written to the test build's folder to be looked
// at: the eleven drawings at the sizes the panel uses, the buttons at rest and pressed in, the update dot.

#include "app/Panneau/EnregistrementPanneau.hpp"
#include "app/Panneau/FenetreFlottante.hpp"
#include "tests/app/Panneau/ApplicationQt.hpp"
#include "tests/app/Panneau/MoteurEssai.hpp"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <memory>

using namespace Auralin;

namespace {

// Renders one inline QML scene in a floating window, first dark and then light, and saves a
// picture of each pass. Both passes share the QML engine, while the window, the component and the
// root item are built anew each time. The test checks that the scene builds, that the window is
// exposed and that the picture is not null; how the drawings look is not compared with anything.
TEST(Captures, dessinsEtBoutonsDansLesDeuxApparences) {
    AuralinTests::MoteurEssai essai;
    QQmlEngine& moteur = essai.moteur;
    for (bool sombre : {true, false}) {
        FenetreFlottante fenetre;
        QQmlComponent composant(&moteur);
        composant.setData(R"(
import QtQuick
import Auralin.Panneau
Item {
    id: racine
    property bool sombre
    width: 344; height: 200
    FondVerre { anchors.fill: parent; rayon: 28; sombre: racine.sombre }
    Column {
        x: 20; y: 20; spacing: 14
        Repeater {
            model: [12, 16, 20, 40]
            Row {
                required property int modelData
                spacing: 8
                Repeater {
                    model: ["homepod", "homepod2", "speaker", "laptop", "dots", "bars", "warn", "pause", "next",
                            "play", "check"]
                    IconeVue { required property string modelData; icone: modelData; taille: parent.modelData
                               couleur: Mesures.encre(racine.sombre, 1) }
                }
            }
        }
        Row {
            spacing: 10
            BoutonFond { width: 32; height: 32; cercle: true; sombre: racine.sombre
                IconeVue { anchors.centerIn: parent; icone: "pause"; taille: 14; couleur: Mesures.encre(racine.sombre, 1) } }
            BoutonFond { width: 32; height: 32; cercle: true; enfonce: true; sombre: racine.sombre
                IconeVue { anchors.centerIn: parent; icone: "next"; taille: 14; couleur: Mesures.encre(racine.sombre, 1) } }
            BoutonFond { width: 32; height: 26; rayon: 8; sombre: racine.sombre
                IconeVue { anchors.centerIn: parent; icone: "dots"; taille: 16; couleur: Mesures.encre(racine.sombre, 1) }
                PastilleMiseAJour { x: 26; y: 0 } }
            BoutonAction { texte: "Open Home"; sombre: racine.sombre }
        }
    }
})",
                          vue("Captures"));
        // The colour scheme goes in as an initial property, so the bindings on racine.sombre start
        // from the right value. The cast gives null both when creation fails and when the root is
        // not a QQuickItem. The pointer owns the root, because setParentItem only places it in the
        // scene.
        std::unique_ptr<QQuickItem> racine(
            qobject_cast<QQuickItem*>(composant.createWithInitialProperties({{"sombre", sombre}})));
        ASSERT_TRUE(racine) << composant.errorString().toStdString();
        racine->setParentItem(fenetre.contentItem());
        // The root item is not anchored to the window, so this size repeats its 344 by 200. Change
        // both together, or the picture is cut or gains a margin.
        fenetre.resize(344, 200);
        fenetre.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
        EXPECT_FALSE(QImage(AuralinTests::capture(fenetre, sombre ? "dessins-sombre" : "dessins-clair")).isNull());
    }
}

} // namespace
