// A round transport button, 32 across: one drawing on the shaped fill. Every press acts, never queued nor
// refused while an earlier one runs.
import QtQuick
import Auralin.Panneau

BoutonFond {
    id: bouton
    property string icone
    property string libelle

    width: 32
    height: 32
    cercle: true
    Accessible.name: libelle

    IconeVue {
        anchors.centerIn: parent
        icone: bouton.icone
        taille: 14
        couleur: Mesures.encre(bouton.sombre, 1)
    }
}
