// One room of the panel's list: a tap turns it on or off, a horizontal drag on a room that is on sets its
// level, and the part of the tile left of the level is filled, so that the tile is its own volume bar. Under
// it, when asked for, the room's sending statistics. Every decision is the view model's.
import QtQuick
import Auralin.Panneau

Column {
    id: racine
    required property ModeleTuile modele

    width: 314
    spacing: 4

    Item {
        id: tuile
        objectName: "panneau.piece." + racine.modele.id
        readonly property bool expliquee: racine.modele.explication !== ""

        width: racine.width
        height: Math.max(48, contenu.implicitHeight + (expliquee ? 29 : 0))
        opacity: racine.modele.opacite

        Accessible.role: Accessible.Button
        Accessible.name: racine.modele.nom
        Accessible.description: racine.modele.etatLu
        Accessible.onPressAction: racine.modele.bascule()
        Accessible.onIncreaseAction: racine.modele.ajuste(1)
        Accessible.onDecreaseAction: racine.modele.ajuste(-1)

        FondTuile {
            anchors.fill: parent
            rayon: 16
            niveau: racine.modele.niveau
            fond: racine.modele.couleurFond
            remplissage: racine.modele.couleurRemplissage
            bord: racine.modele.couleurBord
        }
        MouseArea {
            property real departX: 0
            property real departY: 0

            anchors.fill: parent
            preventStealing: true
            onPressed: souris => {
                departX = souris.x;
                departY = souris.y;
                racine.modele.appuiBouge(0, 0);
            }
            onPositionChanged: souris => racine.modele.appuiBouge(souris.x - departX, souris.y - departY)
            onReleased: racine.modele.appuiFini()
            onCanceled: racine.modele.appuiAnnule()
        }
        Column {
            id: contenu
            x: 15
            y: tuile.expliquee ? 14 : (tuile.height - height) / 2
            width: tuile.width - 30
            spacing: 10

            Item {
                id: rangee
                width: parent.width
                height: ligne.implicitHeight

                LigneTuile {
                    id: ligne
                    anchors.fill: parent
                    modele: racine.modele
                }
                // The same row in the colours over the fill, shown exactly where the fill lies beneath it.
                Item {
                    visible: racine.modele.niveau >= 0
                    width: Math.max(0, racine.modele.niveau * (rangee.width + 30) - 15)
                    height: rangee.height
                    clip: true

                    LigneTuile {
                        width: rangee.width
                        height: rangee.height
                        modele: racine.modele
                        sur: true
                    }
                }
            }
            TexteStyle {
                visible: tuile.expliquee
                width: parent.width
                police: "message"
                text: racine.modele.explication
                color: racine.modele.couleurExplication
                wrapMode: Text.Wrap
            }
            BoutonAction {
                objectName: "panneau.piece." + racine.modele.id + ".action"
                visible: racine.modele.boutonAction
                sombre: racine.modele.sombre
                texte: racine.modele.texteAction
                onClique: racine.modele.demandeAction()
            }
        }
    }
    TexteStyle {
        objectName: "panneau.piece." + racine.modele.id + ".statistiques"
        visible: racine.modele.ligneStatistiques
        width: racine.width
        leftPadding: 15
        rightPadding: 15
        police: "message"
        text: racine.modele.statistiques
        color: racine.modele.couleurExplication
        maximumLineCount: 1
        elide: Text.ElideRight
    }
}
