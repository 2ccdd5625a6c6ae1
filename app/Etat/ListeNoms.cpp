/*
 * Joins room names into one quoted list, each passed through `nomBorne`; no names give an empty
 * text.
 */
#include "app/Etat/ListeNoms.hpp"

#include "airplay/Commun/NomJournal.hpp"

#include <algorithm>

namespace Auralin {

std::string listeNoms(const std::vector<std::string>& noms) {
    std::string liste;
    for (const auto& nom : noms)
        liste += (liste.empty() ? "« " : ", « ") + AuralinAirPlay::Journal::nomBorne(nom) + " »";
    return liste;
}

std::string listeNomsTriee(std::vector<std::string> noms) {
    // Sorts the by-value copy, so the caller's order is untouched.
    std::sort(noms.begin(), noms.end());
    return listeNoms(noms);
}

} // namespace Auralin
