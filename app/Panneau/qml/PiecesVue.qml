// The rooms: the no-room card, a plain list of up to seven tiles, or from eight on the same list scrolling
// inside 420 without indicators.
import QtQuick
import Auralin.Panneau

Item {
    id: vue
    required property ModeleVuePanneau contenu
    required property ModelePanneau modele
    property bool sombre
    readonly property string presentation: contenu.vue.presentation

    implicitHeight: presentation === "aucunePiece" ? aucune.height
                  : presentation === "defilante" ? 420 : liste.implicitHeight
    height: implicitHeight

    AucunePieceVue {
        id: aucune
        visible: vue.presentation === "aucunePiece"
        width: vue.width
        contenu: vue.contenu
        modele: vue.modele
        sombre: vue.sombre
    }
    Flickable {
        id: defilement
        objectName: "panneau.pieces"
        visible: vue.presentation !== "aucunePiece"
        width: vue.width
        height: vue.height
        contentWidth: width
        contentHeight: liste.implicitHeight
        interactive: vue.presentation === "defilante"
        boundsBehavior: Flickable.StopAtBounds
        clip: vue.presentation === "defilante"

        Column {
            id: liste
            width: vue.width
            spacing: 8

            Repeater {
                model: vue.contenu.tuiles
                TuileVue {
                    required property var modelData
                    width: liste.width
                    modele: modelData
                }
            }
        }
    }
}
