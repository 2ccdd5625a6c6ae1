// A text in one of the panel's styles: its font, an exact line height, and the glyphs raised inside the line
// without changing the layout's size. Always plain text: names from the network are never read as markup.
import QtQuick
import Auralin.Panneau

Text {
    property string police: "message"

    font: Mesures.fonte(police)
    lineHeightMode: Text.FixedHeight
    lineHeight: Mesures.hauteurLigne(police)
    textFormat: Text.PlainText
    transform: Translate { y: -Mesures.decalage(police) }
}
