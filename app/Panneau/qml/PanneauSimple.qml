// The panel's content until its own views are put in: its glass and the program's name.
import QtQuick
import Auralin.Panneau

Item {
    property bool sombre: Apparence.sombre
    implicitWidth: 344
    implicitHeight: 160

    FondVerre {
        anchors.fill: parent
        rayon: 28
        sombre: parent.sombre
        compositeur: Apparence.compositeur
    }
    TexteStyle {
        anchors.centerIn: parent
        police: "titre"
        text: "Auralin"
        color: Mesures.encre(parent.sombre, 0.97)
    }
}
