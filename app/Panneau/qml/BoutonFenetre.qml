// The main button of a titled window: its one-line label in a 44-pixel capsule, light on the dark appearance
// and dark on the light one. The whole capsule takes the click.
import QtQuick
import Auralin.Panneau

Item {
    id: bouton
    property bool sombre: Apparence.sombre
    property alias titre: etiquette.text
    signal clique()

    implicitHeight: 44
    implicitWidth: etiquette.implicitWidth + 40
    Accessible.role: Accessible.Button
    Accessible.name: titre
    Accessible.onPressAction: bouton.clique()

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        antialiasing: true
        color: bouton.sombre ? Qt.rgba(1, 1, 1, 0.96) : Qt.rgba(28 / 255, 28 / 255, 30 / 255, 0.92)
    }
    TexteStyle {
        id: etiquette
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 24)
        police: "boutonFenetre"
        color: bouton.sombre ? Qt.rgba(20 / 255, 20 / 255, 20 / 255, 1) : "white"
        maximumLineCount: 1
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
    }
    MouseArea {
        anchors.fill: parent
        onClicked: bouton.clique()
    }
}
