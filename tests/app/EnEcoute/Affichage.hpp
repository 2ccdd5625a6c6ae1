/*
 * Gives GoogleTest PrintTo overloads, found by argument-dependent lookup in the values' own
 * namespace, so a failed comparison shows keys and contents.
 */
#pragma once
// How the tests print the now-playing values in their failure messages.

#include "app/EnEcoute/ErreurEnEcoute.hpp"
#include "app/EnEcoute/ValeurAE.hpp"

#include <optional>
#include <ostream>

namespace Auralin {

inline void PrintTo(const ErreurEnEcoute& erreur, std::ostream* sortie) {
    *sortie << erreur.cle() << " (" << erreur.description() << ")";
}

inline void PrintTo(const ValeurAE& valeur, std::ostream* sortie) {
    if (const auto* texte = valeur.commeTexte())
        *sortie << "texte \"" << *texte << "\"";
    else if (const auto* code = valeur.commeEnumeration())
        *sortie << "enumeration " << std::hex << *code << std::dec;
    else if (const auto* octets = valeur.commeDonnees())
        *sortie << "donnees de " << octets->size() << " octets";
    else
        *sortie << "rien";
}

} // namespace Auralin
