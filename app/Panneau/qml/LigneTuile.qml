// The top row of a room tile: the kind's drawing, the name (elided when long) and the trailing part. The
// tile draws it twice, the second time in the colours that read over the volume fill (`sur`).
import QtQuick
import Auralin.Panneau

Item {
    id: ligne
    required property ModeleTuile modele
    property bool sur: false
    readonly property color encreIcone: sur ? modele.couleurSurRemplissage : modele.couleurIcone

    implicitHeight: 20

    IconeVue {
        id: genre
        anchors.verticalCenter: parent.verticalCenter
        icone: ligne.modele.icone
        taille: 20
        couleur: ligne.encreIcone
    }
    TexteStyle {
        id: nom
        objectName: "nom"
        anchors.left: genre.right
        anchors.leftMargin: 10
        anchors.right: suite.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        police: "piece"
        text: ligne.modele.nom
        color: ligne.sur ? ligne.modele.couleurSurRemplissage : ligne.modele.couleurNom
        opacity: ligne.modele.opaciteNom
        maximumLineCount: 1
        elide: Text.ElideRight
    }
    Item {
        id: suite
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: ligne.modele.suite === "warn" ? 16 : ligne.modele.suite === "bars" ? 14
             : ligne.modele.suite === "texte" ? etat.implicitWidth : 0
        height: 20
        HoverHandler {
            id: survol
        }
        // Why the room's level was refused, while the pointer rests on the warning.
        Loader {
            objectName: "aide"
            anchors.fill: parent
            active: !ligne.sur && survol.hovered && ligne.modele.aideSuite !== ""
            source: "AideSurvol.qml"
            onLoaded: item.texte = Qt.binding(() => ligne.modele.aideSuite)
        }
        IconeVue {
            anchors.centerIn: parent
            visible: ligne.modele.suite === "warn" || ligne.modele.suite === "bars"
            icone: ligne.modele.suite === "texte" ? "" : ligne.modele.suite
            taille: ligne.modele.suite === "warn" ? 16 : 14
            couleur: ligne.encreIcone
        }
        TexteStyle {
            id: etat
            anchors.verticalCenter: parent.verticalCenter
            visible: ligne.modele.suite === "texte"
            police: "etatPiece"
            text: ligne.modele.texteSuite
            color: ligne.modele.couleurTexteEtat
            maximumLineCount: 1
        }
    }
}
