// A shortcut to one followed app: its icon and name in a rounded tile that opens it. An app that is not
// installed is faded, takes no click and no hover, and says so to accessibility clients.
import QtQuick
import Auralin.Panneau

Item {
    id: tuile
    // app (its raw value), nom, installee, libelle, entrees.
    required property var raccourci
    required property ModelePanneau modele
    property bool sombre
    readonly property bool installee: raccourci.installee

    objectName: "panneau.app." + raccourci.app
    implicitHeight: contenu.implicitHeight + 15 + 13
    height: implicitHeight
    opacity: installee ? 1 : 0.45
    enabled: installee
    Accessible.role: Accessible.Button
    Accessible.name: raccourci.libelle
    Accessible.onPressAction: tuile.modele.ouvreApp(tuile.raccourci.app)

    Rectangle {
        objectName: "fond"
        anchors.fill: parent
        radius: 16
        antialiasing: true
        color: zone.containsMouse && tuile.installee ? Mesures.encre(tuile.sombre, tuile.sombre ? 0.20 : 0.12)
                                                     : Mesures.encre(tuile.sombre, tuile.sombre ? 0.10 : 0.06)
        border.width: 1
        border.color: Mesures.encre(tuile.sombre, tuile.sombre ? 0.14 : 0.06)
    }
    Column {
        id: contenu
        y: 15
        width: parent.width
        spacing: 8

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 30
            height: 30

            IconeApp {
                visible: tuile.raccourci.entrees.length > 0
                entrees: tuile.raccourci.entrees
                taille: 30
            }
            Rectangle {
                visible: tuile.raccourci.entrees.length === 0
                anchors.fill: parent
                radius: 7.5
                antialiasing: true
                color: Mesures.encre(tuile.sombre, tuile.sombre ? 0.14 : 0.08)
            }
        }
        TexteStyle {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            police: "nomApp"
            text: tuile.raccourci.nom
            color: Mesures.encre(tuile.sombre, 0.9)
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
    MouseArea {
        id: zone
        anchors.fill: parent
        hoverEnabled: true
        onClicked: tuile.modele.ouvreApp(tuile.raccourci.app)
    }
}
