// The header of a known track: its artwork, its title and artist (or the notice that it plays on another
// device), and the transport buttons when the player takes commands.
import QtQuick
import Auralin.Panneau

Item {
    id: vue
    required property ModeleVuePanneau contenu
    property bool sombre
    readonly property var donnees: contenu.vue

    height: 58

    CadrePochette {
        id: cadre
        objectName: "panneau.pochette"
        anchors.verticalCenter: parent.verticalCenter
        image: vue.contenu.pochette
        aImage: vue.donnees.aPochette
        entreesApp: vue.donnees.entreesApp
        sombre: vue.sombre
        Accessible.role: Accessible.Graphic
        Accessible.name: vue.donnees.libellePochette
    }
    ColonneTitre {
        anchors.left: cadre.right
        anchors.leftMargin: 12
        anchors.right: boutons.visible ? boutons.left : parent.right
        anchors.rightMargin: boutons.visible ? 12 : 0
        anchors.verticalCenter: parent.verticalCenter
        titre: vue.donnees.titre
        secondeLigne: vue.donnees.secondeLigne
        repereSecondeLigne: vue.donnees.repereSecondeLigne
        sombre: vue.sombre
    }
    Row {
        id: boutons
        visible: vue.donnees.commandes
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        BoutonRond {
            objectName: "panneau.lecture"
            sombre: vue.sombre
            icone: vue.donnees.iconeLecture
            libelle: vue.donnees.libelleLecture
            onClique: vue.contenu.basculeLecture()
        }
        BoutonRond {
            objectName: "panneau.suivant"
            sombre: vue.sombre
            icone: "next"
            libelle: vue.donnees.libelleSuivant
            onClique: vue.contenu.suivant()
        }
    }
}
