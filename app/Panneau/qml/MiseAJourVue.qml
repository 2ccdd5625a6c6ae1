// The update window's content at one step of an update: the icon, a title, a sentence, the new version's
// notes when the feed has some, a path or an error's wording to copy, then either a busy wheel or the main
// button (Return too) and a quieter second one. The texts come looked up; the buttons' actions are the
// controller's.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic as Basic
import Auralin.Panneau

Item {
    id: vue
    property bool sombre: Apparence.sombre
    property string titre
    property string message
    property string notes
    property string titreNotes
    property string detail
    property string principal
    property string secondaire
    property bool occupe: false
    signal principale()
    signal secondaireChoisie()

    implicitWidth: 400
    implicitHeight: colonne.implicitHeight + 54 + 30
    focus: true
    Keys.onReturnPressed: if (vue.principal !== "") vue.principale()
    Keys.onEnterPressed: if (vue.principal !== "") vue.principale()

    FondVerre {
        anchors.fill: parent
        rayon: 26
        sombre: vue.sombre
        compositeur: Apparence.compositeur
    }
    Column {
        id: colonne
        x: 36
        y: 54
        width: parent.width - 72

        IconeAuralin {
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Item { width: 1; height: 22 }
        TexteStyle {
            objectName: "panneau.miseAJour.titre"
            width: parent.width
            police: "titreFenetre"
            text: vue.titre
            color: Mesures.encre(vue.sombre, 0.97)
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.Heading
        }
        Item { width: 1; height: 8 }
        TexteStyle {
            objectName: "panneau.miseAJour.message"
            width: parent.width
            police: "sousTitreFenetre"
            text: vue.message
            color: Mesures.encre(vue.sombre, 0.66)
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
        // The notes come from the network: shown as plain text, never as markup, and scrolled when long.
        Item { width: 1; height: 18; visible: vue.notes !== "" }
        TexteStyle {
            width: parent.width
            visible: vue.notes !== ""
            police: "titreMention"
            text: vue.titreNotes
            color: Mesures.encre(vue.sombre, 0.9)
            Accessible.role: Accessible.Heading
        }
        Item { width: 1; height: 6; visible: vue.notes !== "" }
        ScrollView {
            objectName: "panneau.miseAJour.notes"
            visible: vue.notes !== ""
            width: parent.width
            height: Math.min(texteNotes.implicitHeight, 140)
            clip: true
            contentWidth: availableWidth

            TexteStyle {
                id: texteNotes
                width: parent.width
                police: "texteMention"
                text: vue.notes
                color: Mesures.encre(vue.sombre, 0.78)
                wrapMode: Text.Wrap
            }
        }
        Item { width: 1; height: 14; visible: vue.detail !== "" }
        // A path to copy, or an error's wording: the user can select it.
        TextEdit {
            objectName: "panneau.miseAJour.detail"
            visible: vue.detail !== ""
            width: parent.width
            readOnly: true
            selectByMouse: true
            text: vue.detail
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.WrapAnywhere
            horizontalAlignment: TextEdit.AlignHCenter
            font.pixelSize: 11
            font.family: "monospace"
            color: Mesures.encre(vue.sombre, 0.6)
            selectionColor: Mesures.encre(vue.sombre, 0.3)
        }
        Item { width: 1; height: 28 }
        // The wheel of one style whatever the desktop's, drawn in the window's ink: Basic paints it in the
        // palette's dark role, which the system's palette leaves dark on the dark appearance.
        Basic.BusyIndicator {
            objectName: "panneau.miseAJour.occupe"
            visible: vue.occupe
            running: vue.occupe
            width: 44
            height: 44
            anchors.horizontalCenter: parent.horizontalCenter
            palette.dark: Mesures.encre(vue.sombre, 0.6)
            Accessible.name: vue.titre
        }
        BoutonFenetre {
            objectName: "panneau.miseAJour.principal"
            visible: !vue.occupe && vue.principal !== ""
            width: parent.width
            titre: vue.principal
            onClique: vue.principale()
        }
        Item { width: 1; height: 10; visible: !vue.occupe && vue.secondaire !== "" }
        BoutonSecondaire {
            objectName: "panneau.miseAJour.secondaire"
            visible: !vue.occupe && vue.secondaire !== ""
            width: parent.width
            titre: vue.secondaire
            onClique: vue.secondaireChoisie()
        }
    }
}
