// The second button of a titled window: the same capsule as the main button's, drawn as an outline, so that
// the main choice stands out. The whole capsule takes the click.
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
        color: "transparent"
        border.width: 1
        border.color: Mesures.encre(bouton.sombre, 0.35)
    }
    TexteStyle {
        id: etiquette
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 24)
        police: "boutonFenetre"
        color: Mesures.encre(bouton.sombre, 0.85)
        maximumLineCount: 1
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
    }
    MouseArea {
        anchors.fill: parent
        onClicked: bouton.clique()
    }
}
