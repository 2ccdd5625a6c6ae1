// The card in place of the room list when no room is known: still looking, or none found; when the search
// probably cannot see the network, why, and a button to the explanation.
import QtQuick
import Auralin.Panneau

Item {
    id: carte
    required property ModeleVuePanneau contenu
    required property ModelePanneau modele
    property bool sombre
    readonly property var donnees: contenu.vue
    readonly property bool refusee: donnees.aucunePieceRefusee

    objectName: "panneau.aucunePiece"
    implicitHeight: Math.max(48, colonne.implicitHeight + (refusee ? 14 + 15 : 0))
    height: implicitHeight

    CadrePointille {
        anchors.fill: parent
        rayon: 16
        couleur: Mesures.encre(carte.sombre, carte.sombre ? 0.14 : 0.06)
    }
    Column {
        id: colonne
        x: 15
        y: carte.refusee ? 14 : (carte.height - height) / 2
        width: carte.width - 30
        spacing: 10

        Row {
            spacing: 10

            IconeVue {
                anchors.verticalCenter: parent.verticalCenter
                icone: "speaker"
                taille: 20
                couleur: Mesures.encre(carte.sombre, 0.6)
            }
            TexteStyle {
                objectName: "panneau.aucunePiece.texte"
                anchors.verticalCenter: parent.verticalCenter
                police: "etatPiece"
                text: carte.donnees.aucunePieceTexte
                color: Mesures.encre(carte.sombre, 0.6)
                maximumLineCount: 1
            }
        }
        TexteStyle {
            visible: carte.refusee
            width: parent.width
            police: "message"
            text: carte.donnees.aucunePieceExplication
            color: Mesures.encre(carte.sombre, 0.66)
            wrapMode: Text.Wrap
        }
        BoutonAction {
            objectName: "panneau.reseauLocal"
            visible: carte.refusee
            sombre: carte.sombre
            texte: carte.donnees.texteReseauLocal
            onClique: carte.modele.montreReseauLocal()
        }
    }
}
