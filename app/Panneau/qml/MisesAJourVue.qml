// The updates-not-available window's content: the icon, the message, the version and OK (Return too).
import QtQuick
import Auralin.Panneau

Item {
    id: vue
    property bool sombre: Apparence.sombre
    property string message
    property string version
    property string ok
    signal ferme()

    implicitWidth: 400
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
            objectName: "panneau.misesAJour.message"
            width: parent.width
            police: "titreFenetre"
            text: vue.message
            color: Mesures.encre(vue.sombre, 0.97)
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.Heading
        }
        Item { width: 1; height: 8 }
        TexteStyle {
            width: parent.width
            police: "sousTitreFenetre"
            text: vue.version
            color: Mesures.encre(vue.sombre, 0.66)
            horizontalAlignment: Text.AlignHCenter
        }
        Item { width: 1; height: 28 }
        BoutonFenetre {
            objectName: "panneau.misesAJour.ok"
            width: parent.width
            titre: vue.ok
            onClique: vue.ferme()
        }
    }
}
