// The footer: where the sound plays, and the button of the options menu, drawn pressed in while the menu is
// open and dotted while an update waits.
import QtQuick
import Auralin.Panneau

Item {
    id: pied
    required property ModeleVuePanneau contenu
    required property ModelePanneau modele
    property bool sombre

    height: 24

    IconeVue {
        id: ordinateur
        x: 4
        anchors.verticalCenter: parent.verticalCenter
        icone: "laptop"
        taille: 14
        couleur: Mesures.encre(pied.sombre, 1)
    }
    TexteStyle {
        objectName: "panneau.pied"
        anchors.left: ordinateur.right
        anchors.leftMargin: 6
        anchors.right: plus.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        police: "pied"
        text: pied.contenu.vue.pied
        color: Mesures.encre(pied.sombre, 0.6)
        maximumLineCount: 1
        elide: Text.ElideRight
    }
    BoutonFond {
        id: plus
        objectName: "panneau.plus"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 24
        rayon: 12
        sombre: pied.sombre
        enfonce: pied.modele.menuOuvert
        Accessible.name: pied.contenu.vue.plus
        Accessible.description: pied.modele.miseAJourEnAttente ? pied.contenu.vue.miseAJour : ""
        onClique: pied.modele.basculeMenu()

        IconeVue {
            id: points
            anchors.centerIn: parent
            icone: "dots"
            taille: 14
            couleur: Mesures.encre(pied.sombre, 1)
        }
        PastilleMiseAJour {
            objectName: "panneau.plus.pastille"
            visible: pied.modele.miseAJourEnAttente
            // Its top-right corner 5 right of and 5 above the drawing's.
            x: points.x + points.width + 5 - width
            y: points.y - 5
        }
    }
}
