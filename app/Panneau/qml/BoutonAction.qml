// An action button: its one-line label in the action style, in a capsule filled with ink, stronger while
// hovered or held. The whole capsule takes the click.
import QtQuick
import Auralin.Panneau

Item {
    id: bouton
    property bool sombre: Apparence.sombre
    property alias texte: etiquette.text
    readonly property alias survol: zone.containsMouse
    signal clique()

    implicitWidth: etiquette.implicitWidth + 28
    implicitHeight: etiquette.implicitHeight + 14
    Accessible.role: Accessible.Button
    Accessible.name: texte
    Accessible.onPressAction: bouton.clique()

    Rectangle {
        objectName: "fond"
        anchors.fill: parent
        radius: height / 2
        antialiasing: true
        color: Mesures.fondBouton(bouton.sombre, false, zone.containsMouse || zone.pressed)
    }
    TexteStyle {
        id: etiquette
        police: "boutonAction"
        x: 14
        y: 7
        color: Mesures.encre(bouton.sombre, 0.95)
        maximumLineCount: 1
        elide: Text.ElideRight
    }
    MouseArea {
        id: zone
        anchors.fill: parent
        hoverEnabled: true
        onClicked: bouton.clique()
    }
}
