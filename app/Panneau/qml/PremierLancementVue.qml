// The first-launch window's content: the icon, a title, a sentence, the main button and a note on what to do
// next, for the one subject the controller shows. The texts come looked up; the button's action is the
// controller's.
import QtQuick
import Auralin.Panneau

Item {
    id: vue
    property bool sombre: Apparence.sombre
    property string titre
    property string phrase
    property string bouton
    property string note
    signal action()

    implicitWidth: 400
    implicitHeight: colonne.implicitHeight + 54 + 30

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
            objectName: "panneau.premierLancement.titre"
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
            width: parent.width
            police: "sousTitreFenetre"
            text: vue.phrase
            color: Mesures.encre(vue.sombre, 0.66)
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
        Item { width: 1; height: 28 }
        BoutonFenetre {
            objectName: "panneau.premierLancement.bouton"
            width: parent.width
            titre: vue.bouton
            onClique: vue.action()
        }
        Item { width: 1; height: 14 }
        TexteStyle {
            objectName: "panneau.premierLancement.note"
            width: 300
            anchors.horizontalCenter: parent.horizontalCenter
            police: "noteFenetre"
            text: vue.note
            color: Mesures.encre(vue.sombre, 0.5)
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
