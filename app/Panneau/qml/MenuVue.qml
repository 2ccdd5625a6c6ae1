// The options menu, 284 wide: the source choice, the settings and the commands. Each click acts and closes
// the menu; every row's state is the view model's.
import QtQuick
import Auralin.Panneau

Item {
    id: racine
    required property ModeleVueMenu contenu
    readonly property bool sombre: Apparence.sombre

    objectName: "panneau.menu"
    Accessible.role: Accessible.PopupMenu
    Accessible.name: "panneau.menu"
    implicitWidth: 284
    implicitHeight: colonne.implicitHeight + 12
    height: implicitHeight

    FondVerre {
        anchors.fill: parent
        rayon: 14
        sombre: racine.sombre
        compositeur: Apparence.compositeur
        voile: racine.sombre ? Qt.rgba(23 / 255, 23 / 255, 31 / 255, 0.62) : Qt.rgba(0.96, 0.96, 0.96, 0.72)
    }
    Column {
        id: colonne
        x: 6
        y: 6
        width: racine.width - 12

        Repeater {
            model: racine.contenu.elements
            Item {
                id: entree
                required property var modelData
                readonly property string genre: modelData.genre

                width: colonne.width
                height: genre === "titre" ? titre.implicitHeight
                      : genre === "separateur" ? separateur.implicitHeight : ligne.implicitHeight

                TexteStyle {
                    id: titre
                    visible: entree.genre === "titre"
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 4
                    bottomPadding: 4
                    police: "titreMenu"
                    text: entree.modelData.titre
                    color: Mesures.encre(racine.sombre, 0.5)
                    maximumLineCount: 1
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                SeparateurMenu {
                    id: separateur
                    visible: entree.genre === "separateur"
                    width: parent.width
                    sombre: racine.sombre
                }
                LigneMenu {
                    id: ligne
                    visible: entree.genre === "ligne"
                    width: parent.width
                    element: entree.modelData
                    miseAJour: racine.contenu.miseAJour
                    sombre: racine.sombre
                    onClique: racine.contenu.clique(entree.modelData.repere)
                }
            }
        }
    }
}
