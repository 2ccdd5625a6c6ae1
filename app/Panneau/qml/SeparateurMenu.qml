// A hairline between the menu's groups.
import QtQuick
import Auralin.Panneau

Item {
    id: separateur
    property bool sombre

    implicitHeight: 11
    Accessible.ignored: true

    Rectangle {
        x: 8
        y: 5
        width: separateur.width - 16
        height: 1
        color: Mesures.encre(separateur.sombre, separateur.sombre ? 0.14 : 0.1)
    }
}
