#pragma once
// The panel's text styles: every text of the panel and its windows is set in one of these, and no other font
// is built anywhere. Sizes are in the panel's device-independent pixels (a point of the panel's layout is
// one such pixel). Each style lays its text out with an exact line height and raises the glyphs by
// `decalage` inside that line without changing the layout's size.

#include <string_view>

namespace Auralin {

enum class Graisse { normale, moyenne, demiGrasse, grasse };

// The system font at a size and a weight, monospaced or not.
struct Fonte {
    double taille = 0;
    Graisse graisse = Graisse::normale;
    bool chasseFixe = false;

    bool operator==(const Fonte&) const = default;
};

struct Police {
    Fonte fonte;
    double hauteurLigne = 0;
    double decalage = 0;

    static const Police titre;
    static const Police artiste;
    static const Police libelle;
    static const Police compteur;
    static const Police piece;
    static const Police etatPiece;
    static const Police message;
    static const Police boutonAction;
    static const Police pied;
    static const Police titreRien;
    static const Police sousTitreRien;
    static const Police nomApp;
    static const Police titreMenu;
    static const Police ligneMenu;
    static const Police noteMenu;
    static const Police titreFenetre;
    static const Police sousTitreFenetre;
    static const Police boutonFenetre;
    static const Police noteFenetre;
    static const Police titreMention;
    static const Police texteMention;
    static const Police licence;
    static const Police libelleIndicateur;

    // The speaker symbol of the volume indicator: a plain font, without line height nor raise.
    static const Fonte hautParleur;

    // The style of that name ("titre", "licence"…), for the views that name their style as text; none for
    // any other name.
    static const Police* parNom(std::string_view nom);

    bool operator==(const Police&) const = default;
};

} // namespace Auralin
