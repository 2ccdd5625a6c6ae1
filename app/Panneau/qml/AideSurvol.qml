// The hover help of a tile's trailing part, in the toolkit's own tooltip. A file of its own, loaded only while
// the help may show: the controls module the tooltip comes from stays loaded once imported, and would keep
// some 4 MB of the program for a help that a refused level alone brings.
import QtQuick
import QtQuick.Controls

Item {
    property string texte

    // The text before the visibility: the tooltip takes the text it has when it is asked to show.
    ToolTip.text: texte
    ToolTip.delay: 500
    ToolTip.visible: texte !== ""
}
