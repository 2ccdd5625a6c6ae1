// The header when nothing plays: a heading, a hint, and a shortcut to each followed app.
import QtQuick
import Auralin.Panneau

Column {
    id: vue
    required property ModeleVuePanneau contenu
    required property ModelePanneau modele
    property bool sombre
    readonly property var donnees: contenu.vue

    spacing: 12

    Column {
        objectName: "panneau.rienNeJoue"
        width: vue.width
        topPadding: 18
        bottomPadding: 6
        spacing: 4

        TexteStyle {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            police: "titreRien"
            text: vue.donnees.rienTitre
            color: Mesures.encre(vue.sombre, 0.97)
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        TexteStyle {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            police: "sousTitreRien"
            text: vue.donnees.rienSousTitre
            color: Mesures.encre(vue.sombre, 0.62)
            wrapMode: Text.Wrap
        }
    }
    Row {
        id: rangee
        width: vue.width
        spacing: 8

        Repeater {
            model: vue.donnees.raccourcis
            RaccourciApp {
                required property var modelData
                width: (rangee.width - 2 * rangee.spacing) / 3
                raccourci: modelData
                modele: vue.modele
                sombre: vue.sombre
            }
        }
    }
}
