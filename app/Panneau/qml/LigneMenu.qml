// One row of the options menu: a check mark (its place always kept, so that titles line up), the title,
// an optional note under it (both wrap), and the update dot. The whole row takes the click; hovering lights
// it at once.
import QtQuick
import Auralin.Panneau

Item {
    id: ligne
    // titre, cochee, note ("" for none), pastille, repere.
    property var element
    property string miseAJour
    property bool sombre
    signal clique()

    objectName: element.repere
    implicitHeight: Math.max(colonne.implicitHeight, 14) + 10
    height: implicitHeight
    Accessible.role: Accessible.MenuItem
    Accessible.name: element.titre
    Accessible.checkable: element.cochee
    Accessible.checked: element.cochee
    Accessible.description: element.pastille ? miseAJour : ""
    Accessible.onPressAction: ligne.clique()

    Rectangle {
        objectName: "survol"
        anchors.fill: parent
        radius: 8
        antialiasing: true
        color: zone.containsMouse ? Mesures.encre(ligne.sombre, ligne.sombre ? 0.12 : 0.07) : "transparent"
    }
    IconeVue {
        id: coche
        objectName: "coche"
        x: 8
        y: 5 + 2
        icone: "check"
        taille: 12
        couleur: Mesures.encre(ligne.sombre, 0.95)
        opacity: ligne.element.cochee ? 1 : 0
    }
    Column {
        id: colonne
        x: coche.x + coche.width + 8
        y: 5
        width: ligne.width - x - 8 - (pastille.visible ? pastille.width + 8 : 0)
        spacing: 1

        TexteStyle {
            objectName: "titre"
            width: parent.width
            police: "ligneMenu"
            text: ligne.element.titre
            color: Mesures.encre(ligne.sombre, 0.95)
            // A translation longer than the menu goes on a second line rather than losing its end.
            wrapMode: Text.Wrap
        }
        TexteStyle {
            objectName: "note"
            visible: text !== ""
            width: parent.width
            police: "noteMenu"
            text: ligne.element.note
            color: Mesures.encre(ligne.sombre, 0.5)
            wrapMode: Text.Wrap
        }
    }
    PastilleMiseAJour {
        id: pastille
        objectName: "pastille"
        visible: ligne.element.pastille
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: 5 + (Mesures.hauteurLigne("ligneMenu") - 6) / 2
    }
    MouseArea {
        id: zone
        anchors.fill: parent
        hoverEnabled: true
        onClicked: ligne.clique()
    }
}
