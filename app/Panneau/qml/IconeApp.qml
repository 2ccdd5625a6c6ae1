// A followed app's icon whose body (the central 824/1024 of the image, where icons draw their shape) fills
// a square of `taille`; the rest of the image extends beyond the square, not clipped.
import QtQuick

Item {
    id: racine
    // The app's desktop-entry ids, the first installed one wins.
    property var entrees: []
    property real taille: 32

    width: taille
    height: taille
    Accessible.ignored: true

    Image {
        anchors.centerIn: parent
        anchors.alignWhenCentered: false // exactly centred: the overflow is the same on every side
        width: racine.taille / 0.8046875
        height: width
        sourceSize: Qt.size(Math.ceil(width * 2), Math.ceil(width * 2))
        source: racine.entrees.length === 0 ? "" : "image://apps/" + racine.entrees.join(",")
        fillMode: Image.Stretch
        smooth: true
        mipmap: true
    }
}
