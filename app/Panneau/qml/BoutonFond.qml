// A button drawn on a shape filled with ink: stronger while hovered or held, strongest when drawn pressed in
// (`enfonce`), whatever the pointer does. The whole shape takes the click, not only the label. Colours change
// at once.
import QtQuick
import Auralin.Panneau

Item {
    id: bouton
    property bool sombre: Apparence.sombre
    property bool enfonce: false
    // A circle (the header's round buttons) or a rounded rectangle of `rayon`.
    property bool cercle: false
    property real rayon: 8
    default property alias contenu: etiquette.data
    readonly property alias survol: zone.containsMouse
    signal clique()

    implicitWidth: etiquette.childrenRect.width
    implicitHeight: etiquette.childrenRect.height
    Accessible.role: Accessible.Button
    Accessible.onPressAction: bouton.clique()

    Rectangle {
        objectName: "fond"
        anchors.fill: parent
        radius: bouton.cercle ? Math.min(width, height) / 2 : bouton.rayon
        antialiasing: true
        color: Mesures.fondBouton(bouton.sombre, bouton.enfonce, zone.containsMouse || zone.pressed)
    }
    Item {
        id: etiquette
        anchors.fill: parent
    }
    MouseArea {
        id: zone
        anchors.fill: parent
        hoverEnabled: true
        onClicked: bouton.clique()
    }
}
