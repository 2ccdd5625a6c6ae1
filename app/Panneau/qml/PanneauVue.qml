// The panel: what plays, the last command's error, the capture's failure, the rooms and the footer, in one
// column 344 wide whose height is its content's. Behind it the artwork's glow and the glass. Every decision
// is the view model's; the view binds and reports clicks.
import QtQuick
import Auralin.Panneau

Item {
    id: racine
    required property ModeleVuePanneau contenu
    required property ModelePanneau modele
    readonly property var vue: contenu.vue
    readonly property bool sombre: Apparence.sombre

    objectName: "panneau"
    Accessible.name: "panneau"
    implicitWidth: 344
    implicitHeight: colonne.implicitHeight + 14 + 12
    height: implicitHeight

    Binding { target: racine.contenu; property: "sombre"; value: racine.sombre }

    FondVerre {
        anchors.fill: parent
        rayon: 28
        sombre: racine.sombre
        compositeur: Apparence.compositeur
    }
    LueurTeinte {
        anchors.fill: parent
        couleur: racine.contenu.teinte
        sombre: racine.sombre
        Accessible.ignored: true
    }
    Column {
        id: colonne
        x: 14
        y: 14
        width: 316
        spacing: 12

        MorceauVue {
            visible: racine.vue.enTete === "morceau"
            width: parent.width
            contenu: racine.contenu
            sombre: racine.sombre
        }
        SourceSeuleVue {
            visible: racine.vue.enTete === "sourceSeule"
            width: parent.width
            contenu: racine.contenu
            modele: racine.modele
            sombre: racine.sombre
        }
        RienNeJoueVue {
            visible: racine.vue.enTete === "rienNeJoue"
            width: parent.width
            contenu: racine.contenu
            modele: racine.modele
            sombre: racine.sombre
        }
        TexteStyle {
            objectName: "panneau.erreurLecture"
            visible: text !== ""
            width: parent.width
            leftPadding: 4
            rightPadding: 4
            police: "message"
            text: racine.vue.erreurLecture
            color: Mesures.encre(racine.sombre, 0.66)
            wrapMode: Text.Wrap
        }
        EchecCaptureVue {
            visible: racine.vue.echec
            width: parent.width
            contenu: racine.contenu
            sombre: racine.sombre
        }
        Item {
            objectName: "panneau.libelle"
            visible: racine.vue.piecesMontrees
            width: parent.width
            height: 14
            Accessible.role: Accessible.Heading
            Accessible.name: racine.vue.ecouterSur + (racine.vue.compteur === "" ? "" : ", " + racine.vue.compteur)

            TexteStyle {
                objectName: "panneau.ecouterSur"
                x: 4
                police: "libelle"
                text: racine.vue.ecouterSur
                color: Mesures.encre(racine.sombre, 0.55)
                maximumLineCount: 1
            }
            TexteStyle {
                objectName: "panneau.compteur"
                visible: text !== ""
                anchors.right: parent.right
                anchors.rightMargin: 4
                police: "compteur"
                text: racine.vue.compteur
                color: Mesures.encre(racine.sombre, 0.55)
                maximumLineCount: 1
            }
        }
        PiecesVue {
            visible: racine.vue.piecesMontrees
            width: parent.width
            contenu: racine.contenu
            modele: racine.modele
            sombre: racine.sombre
        }
        PiedVue {
            width: parent.width
            contenu: racine.contenu
            modele: racine.modele
            sombre: racine.sombre
        }
    }
}
