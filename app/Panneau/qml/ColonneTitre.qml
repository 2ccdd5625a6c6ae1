// The header's two lines: the title, and under it the artist, the source's state or the notice that the
// track plays on another device. Each line holds one line, elided; both read as one element.
import QtQuick
import Auralin.Panneau

Column {
    id: colonne
    property string titre
    property string secondeLigne
    property string repereSecondeLigne: "panneau.artiste"
    property bool sombre

    spacing: 2
    Accessible.role: Accessible.StaticText
    Accessible.name: secondeLigne === "" ? titre : titre + ", " + secondeLigne

    TexteStyle {
        objectName: "panneau.titre"
        width: colonne.width
        police: "titre"
        text: colonne.titre
        color: Mesures.encre(colonne.sombre, 0.97)
        maximumLineCount: 1
        elide: Text.ElideRight
    }
    TexteStyle {
        objectName: colonne.repereSecondeLigne
        visible: colonne.secondeLigne !== ""
        width: colonne.width
        police: "artiste"
        text: colonne.secondeLigne
        color: Mesures.encre(colonne.sombre, 0.62)
        maximumLineCount: 1
        elide: Text.ElideRight
    }
}
