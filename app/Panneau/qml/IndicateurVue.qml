// The volume indicator's content: where the volume went, then the speaker and the level bar, on glass.
// The controller sets the press's values; the view only draws them.
import QtQuick
import Auralin.Panneau

Item {
    id: vue
    property bool sombre: Apparence.sombre
    property string destination
    property int ondes: 0
    property bool muet: false
    // The fill of the bar, already on the pixel grid.
    property real remplissage: 0
    property string valeurLue
    property string libelleJauge: "Volume"

    implicitWidth: 300
    implicitHeight: 69
    Accessible.name: destination

    FondVerre {
        anchors.fill: parent
        rayon: 22
        sombre: vue.sombre
        compositeur: Apparence.compositeur
    }
    Column {
        x: 16
        y: 12
        width: parent.width - 32
        spacing: 9

        Row {
            height: 14
            spacing: 6
            Image {
                width: 13
                height: 13
                anchors.verticalCenter: parent.verticalCenter
                source: "image://auralin/barre/" + (vue.sombre ? "ffffff" : "000000")
                sourceSize: Qt.size(26, 26)
                smooth: true
                opacity: 0.62
                Accessible.ignored: true
            }
            TexteStyle {
                objectName: "panneau.indicateur.libelle"
                police: "libelleIndicateur"
                text: vue.destination
                color: Mesures.encre(vue.sombre, 0.62)
                width: Math.min(implicitWidth, 300 - 32 - 19)
                maximumLineCount: 1
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Row {
            height: 19
            spacing: 8
            HautParleur {
                objectName: "panneau.indicateur.hautParleur"
                width: 24
                height: 19
                ondes: vue.ondes
                muet: vue.muet
                couleur: Mesures.encre(vue.sombre, 0.94)
                Accessible.ignored: true
            }
            Item {
                objectName: "panneau.indicateur.jauge"
                width: 236
                height: 6
                anchors.verticalCenter: parent.verticalCenter
                Accessible.role: Accessible.ProgressBar
                Accessible.name: vue.libelleJauge
                Accessible.description: vue.valeurLue

                Rectangle {
                    anchors.fill: parent
                    radius: 3
                    antialiasing: true
                    color: vue.sombre ? Qt.rgba(1, 1, 1, 0.22) : Qt.rgba(0, 0, 0, 0.14)
                }
                Rectangle {
                    objectName: "remplissage"
                    width: vue.remplissage
                    height: parent.height
                    radius: 3
                    antialiasing: true
                    color: vue.sombre ? Qt.rgba(1, 1, 1, 0.96) : Qt.rgba(28 / 255, 28 / 255, 30 / 255, 0.92)
                    Behavior on width {
                        enabled: !Apparence.mouvementReduit
                        NumberAnimation { duration: 100; easing.type: Easing.OutQuad }
                    }
                }
            }
        }
    }
}
