// The card that says the speakers get no sound because the capture failed, why, and, when the capture may
// need the user's say, a button to the place where it is checked.
import QtQuick
import Auralin.Panneau

Item {
    id: carte
    required property ModeleVuePanneau contenu
    property bool sombre
    readonly property var donnees: contenu.vue

    objectName: "panneau.echecCapture"
    implicitHeight: colonne.implicitHeight + 14 + 15
    height: implicitHeight
    Accessible.role: Accessible.Grouping
    Accessible.name: donnees.titreEchec

    Rectangle {
        anchors.fill: parent
        radius: 16
        antialiasing: true
        color: Mesures.encre(carte.sombre, carte.sombre ? 0.1 : 0.06)
        border.width: 1
        border.color: Mesures.encre(carte.sombre, carte.sombre ? 0.14 : 0.06)
    }
    Column {
        id: colonne
        x: 15
        y: 14
        width: carte.width - 30
        spacing: 10

        Item {
            width: parent.width
            height: Math.max(titre.implicitHeight, 16)

            TexteStyle {
                id: titre
                anchors.left: parent.left
                anchors.right: attention.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                police: "piece"
                text: carte.donnees.titreEchec
                color: Mesures.encre(carte.sombre, 0.94)
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            IconeVue {
                id: attention
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                icone: "warn"
                taille: 16
            }
        }
        TexteStyle {
            objectName: "panneau.echecCapture.message"
            width: parent.width
            police: "message"
            text: carte.donnees.messageEchec
            color: Mesures.encre(carte.sombre, 0.66)
            wrapMode: Text.Wrap
        }
        BoutonAction {
            objectName: "panneau.echecCapture.reglages"
            visible: carte.donnees.reglages
            sombre: carte.sombre
            texte: carte.donnees.texteReglages
            onClique: carte.contenu.ouvreReglagesSon()
        }
    }
}
