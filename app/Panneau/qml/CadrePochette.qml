// The artwork's frame, 58 square: the artwork cropped to a rounded square with the app's badge over its
// corner; without artwork the app's icon; without either, a faint rounded square.
import QtQuick
import Auralin.Panneau

Item {
    id: cadre
    property alias image: photo.image // the artwork, a null image for none
    property bool aImage: false
    property var entreesApp: [] // the app's desktop entries; empty when it has no icon
    property bool sombre

    width: 58
    height: 58

    Rectangle {
        x: 1
        y: 1
        width: 56
        height: 56
        radius: 12
        antialiasing: true
        visible: !cadre.aImage && cadre.entreesApp.length === 0
        color: Mesures.encre(cadre.sombre, cadre.sombre ? 0.10 : 0.06)
    }
    IconeApp {
        x: 1
        y: 1
        visible: !cadre.aImage && cadre.entreesApp.length > 0
        entrees: cadre.entreesApp
        taille: 56
    }
    ImageArrondie {
        id: photo
        objectName: "image"
        x: 1
        y: 1
        width: 56
        height: 56
        rayon: 12
        visible: cadre.aImage
    }
    // The badge's shadow: black at 0.35, one point lower, softened by a wider faint ring.
    Rectangle {
        visible: badge.visible
        x: 40 - 0.75
        y: 41 - 0.75
        width: 21.5
        height: 21.5
        radius: 6
        color: Qt.rgba(0, 0, 0, 0.18)
    }
    Rectangle {
        visible: badge.visible
        x: 40
        y: 41
        width: 20
        height: 20
        radius: 5
        color: Qt.rgba(0, 0, 0, 0.35)
    }
    IconeApp {
        id: badge
        objectName: "badge"
        x: 40
        y: 40
        visible: cadre.aImage && cadre.entreesApp.length > 0
        entrees: cadre.entreesApp
        taille: 20
    }
}
