// The application's icon in the titled windows, 76 pixels with rounded corners (drawn in the picture itself:
// the software renderer clips only to rectangles); a clear square when the picture is missing.
import QtQuick
import Auralin.Panneau

Image {
    property bool sombre: Apparence.sombre
    width: 76
    height: 76
    source: sombre ? "qrc:/Auralin/Panneau/images/auralin-sombre.svg" : "qrc:/Auralin/Panneau/images/auralin.svg"
    sourceSize: Qt.size(152, 152)
    smooth: true
    Accessible.ignored: true
}
