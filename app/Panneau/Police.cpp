/*
 * Defines the table of text styles and the lookup that finds one by name. The styles are constants
 * built from constant expressions, so they are ready before any dynamic initialisation that might
 * use them. `parNom` hands out pointers to these same objects, which live as long as the program.
 */
#include "app/Panneau/Police.hpp"

#include <array>
#include <utility>

namespace Auralin {

namespace {

// Always gives a proportional font; a monospaced style has to be written out in full.
constexpr Police style(double taille, Graisse graisse, double hauteurLigne, double decalage) {
    return Police{Fonte{taille, graisse, false}, hauteurLigne, decalage};
}

} // namespace

// Line height and raise mostly follow the size: 11 gives 13 and 1, 12 gives 14 and 1, 13 gives 16
// and 0, 15 gives 18 and 1. A new style that departs from its size's pair will sit differently
// from its neighbours.
const Police Police::titre = style(15, Graisse::demiGrasse, 18, 1);
const Police Police::artiste = style(13, Graisse::normale, 16, 0);
const Police Police::libelle = style(12, Graisse::demiGrasse, 14, 1);
const Police Police::compteur = style(12, Graisse::normale, 14, 1);
const Police Police::piece = style(15, Graisse::moyenne, 18, 1);
const Police Police::etatPiece = style(13, Graisse::normale, 16, 0);
const Police Police::message = style(12, Graisse::normale, 14, 1);
const Police Police::boutonAction = style(13, Graisse::demiGrasse, 16, 0);
const Police Police::pied = style(12, Graisse::normale, 14, 1);
const Police Police::titreRien = style(17, Graisse::demiGrasse, 20, 1);
const Police Police::sousTitreRien = style(13, Graisse::normale, 16, 0);
const Police Police::nomApp = style(12, Graisse::moyenne, 14, 1);
const Police Police::titreMenu = style(11, Graisse::demiGrasse, 13, 1);
const Police Police::ligneMenu = style(13, Graisse::normale, 16, 0);
const Police Police::noteMenu = style(11, Graisse::normale, 13, 1);
const Police Police::titreFenetre = style(22, Graisse::grasse, 26, 1);
const Police Police::sousTitreFenetre = style(14, Graisse::normale, 17, 1);
const Police Police::boutonFenetre = style(15, Graisse::demiGrasse, 18, 1);
const Police Police::noteFenetre = style(12, Graisse::normale, 14, 1);
const Police Police::titreMention = style(13, Graisse::demiGrasse, 16, 0);
// Looser than the other 12-pixel styles: licence notices read as paragraphs.
const Police Police::texteMention = style(12, Graisse::normale, 16, 0);
// Built without `style` because it is monospaced, the `true` in its font.
const Police Police::licence{Fonte{10.5, Graisse::normale, true}, 14, 0};
// Same size, weight and line height as `libelle`, but raised by half as much.
const Police Police::libelleIndicateur = style(12, Graisse::demiGrasse, 14, 0.5);

// A bare `Fonte`, so it has no place in the table of `parNom`, which holds `Police` pointers.
const Fonte Police::hautParleur{15, Graisse::moyenne, false};

// A linear search with exact, case-sensitive comparison: "titre" is found, "Titre" gives null, and
// the caller has to handle that.
const Police* Police::parNom(std::string_view nom) {
    // A new style needs its own row here, or views cannot reach it by name, and the count of 23
    // must grow with it: one row too many does not compile, while too large a count leaves entries
    // with an empty name and a null pointer.
    static const std::array<std::pair<std::string_view, const Police*>, 23> styles{{
        {"titre", &titre},
        {"artiste", &artiste},
        {"libelle", &libelle},
        {"compteur", &compteur},
        {"piece", &piece},
        {"etatPiece", &etatPiece},
        {"message", &message},
        {"boutonAction", &boutonAction},
        {"pied", &pied},
        {"titreRien", &titreRien},
        {"sousTitreRien", &sousTitreRien},
        {"nomApp", &nomApp},
        {"titreMenu", &titreMenu},
        {"ligneMenu", &ligneMenu},
        {"noteMenu", &noteMenu},
        {"titreFenetre", &titreFenetre},
        {"sousTitreFenetre", &sousTitreFenetre},
        {"boutonFenetre", &boutonFenetre},
        {"noteFenetre", &noteFenetre},
        {"titreMention", &titreMention},
        {"texteMention", &texteMention},
        {"licence", &licence},
        {"libelleIndicateur", &libelleIndicateur},
    }};
    for (const auto& [nomStyle, police] : styles)
        if (nomStyle == nom)
            return police;
    return nullptr;
}

} // namespace Auralin
