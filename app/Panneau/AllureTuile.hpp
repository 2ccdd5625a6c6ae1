#pragma once
// What a room tile shows for a room, decided from plain values: the trailing part of its row, its opacities,
// which of its extra parts appear, and its colours in either appearance.

#include "app/Panneau/Couleur.hpp"
#include "app/Panneau/EtatTuile.hpp"

namespace Auralin {

struct EntreesAllureTuile {
    EtatTuile etat = EtatTuile::eteinte;
    bool vue = true;               // the speaker is seen on the network now
    bool aReprendre = false;       // the room waits to be turned back on when music plays
    bool volumeRefuse = false;     // the last level change of the room was refused
    bool explication = false;      // the room has an explanation to show under its row
    bool action = false;           // the room has an action ("Open Home")
    bool montreStatistiques = false;
};

struct AllureTuile {
    // The trailing part of the row: nothing, the warning drawing, the level bars, or one of the state texts.
    enum class Suite { rien, avertissement, barres, attenteMusique, horsReseau, connexion };

    Suite suite = Suite::rien;
    double opacite = 1;       // of the whole tile, border included
    double opaciteNom = 1;    // a room neither seen nor active is greyed
    bool active = false;      // connecting or on: the stronger background
    bool boutonAction = false;
    bool ligneStatistiques = false;
    bool accessible = true;   // its accessibility button acts
    bool reglable = false;    // accessibility clients may step its level

    static AllureTuile de(const EntreesAllureTuile& entrees);

    bool operator==(const AllureTuile&) const = default;
};

// The colours of a tile in one appearance.
struct CouleursTuile {
    Couleur fond;
    Couleur fondActif;
    Couleur bord;
    Couleur remplissage;     // the volume fill
    Couleur icone;           // the kind icon and the bars, off the fill
    Couleur nom;             // the name, off the fill
    Couleur encreSurRemplissage; // icons and name over the fill
    Couleur texteEtat;
    Couleur explication;     // the explanation and the statistics line

    static CouleursTuile de(bool sombre);
};

} // namespace Auralin
