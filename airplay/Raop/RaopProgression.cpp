/*
 * Joins the table of raw names into one French list.
 */
#include "airplay/Raop/RaopProgression.hpp"

namespace AuralinAirPlay {

std::string valeursDesProgressions() {
    std::string texte;
    for (std::size_t i = 0; i < nomsDesProgressions.size(); ++i) {
        // Nothing precedes the first name, and " ou " comes only before the last.
        if (i > 0) texte += i + 1 == nomsDesProgressions.size() ? " ou " : ", ";
        texte += nomsDesProgressions[i];
    }
    return texte;
}

} // namespace AuralinAirPlay
