// The header of a source without a track: the app's icon (or a faint square), its two lines, and a button
// that opens the app when it is installed.
import QtQuick
import Auralin.Panneau

Item {
    id: vue
    required property ModeleVuePanneau contenu
    required property ModelePanneau modele
    property bool sombre
    readonly property var donnees: contenu.vue

    height: 58

    CadrePochette {
        id: cadre
        anchors.verticalCenter: parent.verticalCenter
        entreesApp: vue.donnees.entreesApp
        sombre: vue.sombre
        Accessible.ignored: true
    }
    ColonneTitre {
        anchors.left: cadre.right
        anchors.leftMargin: 12
        anchors.right: ouvrir.visible ? ouvrir.left : parent.right
        anchors.rightMargin: ouvrir.visible ? 12 : 0
        anchors.verticalCenter: parent.verticalCenter
        titre: vue.donnees.titre
        secondeLigne: vue.donnees.secondeLigne
        sombre: vue.sombre
    }
    BoutonRond {
        id: ouvrir
        objectName: "panneau.ouvrirSource"
        visible: vue.donnees.ouvrirSource
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        sombre: vue.sombre
        icone: "play"
        libelle: vue.donnees.libelleOuvrir
        onClique: vue.modele.ouvreApp(vue.donnees.appSource)
    }
}
