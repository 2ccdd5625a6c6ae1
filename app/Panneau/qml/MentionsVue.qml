// The acknowledgements window's content: the icon, the title, the version, the libraries with their licence
// texts (selectable, to copy them), and Close (Return too).
import QtQuick
import QtQuick.Controls
import Auralin.Panneau

Item {
    id: vue
    property bool sombre: Apparence.sombre
    property string titre
    property string version
    property string fermer
    // One entry per library: nom, ligne (author · licence), repris (what Auralin takes from it), texte,
    // manquant (the text is missing).
    property var bibliotheques: []
    // The licence texts scroll in an area 300 high; without it, `entieres` shows them at their whole height
    // and otherwise the area cuts them at 300.
    property bool defile: true
    property bool entieres: false
    signal ferme()

    implicitWidth: 600
    implicitHeight: colonne.implicitHeight + 54 + 30
    focus: true
    Keys.onReturnPressed: vue.ferme()
    Keys.onEnterPressed: vue.ferme()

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
            objectName: "panneau.mentions.titre"
            width: parent.width
            police: "titreFenetre"
            text: vue.titre
            color: Mesures.encre(vue.sombre, 0.97)
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.Heading
        }
        Item { width: 1; height: 8 }
        TexteStyle {
            objectName: "panneau.mentions.version"
            width: parent.width
            police: "sousTitreFenetre"
            text: vue.version
            color: Mesures.encre(vue.sombre, 0.66)
            horizontalAlignment: Text.AlignHCenter
        }
        Item { width: 1; height: 20 }
        Flickable {
            objectName: "panneau.mentions.texte"
            width: parent.width
            height: vue.defile || !vue.entieres ? 300 : contentHeight
            clip: true
            interactive: vue.defile
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: bloc.implicitHeight
            ScrollBar.vertical: ScrollBar {
                policy: vue.defile ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            Column {
                id: bloc
                width: parent.width - (vue.defile ? 14 : 0)
                spacing: 14
                Repeater {
                    model: vue.bibliotheques
                    delegate: Column {
                        required property var modelData
                        width: bloc.width
                        spacing: 4
                        TexteStyle {
                            width: parent.width
                            police: "titreMention"
                            text: modelData.nom
                            color: Mesures.encre(vue.sombre, 0.9)
                            Accessible.role: Accessible.Heading
                        }
                        TexteStyle {
                            width: parent.width
                            police: "texteMention"
                            text: modelData.ligne
                            color: Mesures.encre(vue.sombre, 0.72)
                            wrapMode: Text.WordWrap
                        }
                        TexteStyle {
                            width: parent.width
                            police: "texteMention"
                            text: modelData.repris
                            color: Mesures.encre(vue.sombre, 0.72)
                            wrapMode: Text.WordWrap
                        }
                        Item { width: 1; height: 4 }
                        Rectangle {
                            width: parent.width
                            height: licence.implicitHeight + 20
                            radius: 10
                            antialiasing: true
                            color: vue.sombre ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.06)
                            TextEdit {
                                id: licence
                                x: 10
                                y: 10
                                width: parent.width - 20
                                readOnly: true
                                selectByMouse: true
                                textFormat: TextEdit.PlainText
                                wrapMode: TextEdit.Wrap
                                text: modelData.texte
                                font: Mesures.fonte(modelData.manquant ? "texteMention" : "licence")
                                color: Mesures.encre(vue.sombre, 0.72)
                            }
                        }
                    }
                }
            }
        }
        Item { width: 1; height: 20 }
        BoutonFenetre {
            objectName: "panneau.mentions.fermer"
            width: parent.width
            titre: vue.fermer
            onClique: vue.ferme()
        }
    }
}
