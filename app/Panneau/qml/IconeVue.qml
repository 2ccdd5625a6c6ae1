// One of the panel's drawings in a square of `taille`, in `couleur` (the warning keeps its own colours).
// A missing drawing leaves the square empty. Hidden from accessibility.
import QtQuick

Item {
    id: racine
    property string icone
    property real taille: 16
    property color couleur: "black"

    width: taille
    height: taille
    Accessible.ignored: true

    Image {
        anchors.fill: parent
        // The colour as six hexadecimal digits; its opacity is the image's.
        source: racine.icone === "" ? ""
              : "image://icones/" + racine.icone + "/"
                + [racine.couleur.r, racine.couleur.g, racine.couleur.b]
                  .map(v => ("0" + Math.round(v * 255).toString(16)).slice(-2)).join("")
        opacity: racine.icone === "warn" ? 1 : racine.couleur.a
        fillMode: Image.Stretch
        smooth: true
        mipmap: true
    }
}
