#pragma once
// Reading the expected values that donnees/genere.py computed with Python's own arithmetic and hashes.

#include "airplay/Appairage/AppairageEntier.hpp"
#include "airplay/Commun/Octets.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace AuralinAirPlay::Tests {

inline nlohmann::json litDonnees(const std::string& nom) {
    const char* racine = std::getenv("AURALIN_RACINE");
    const std::string chemin = std::string(racine ? racine : ".") + "/tests/airplay/Appairage/donnees/" + nom;
    std::ifstream fichier(chemin);
    if (!fichier) throw std::runtime_error("données de test introuvables : " + chemin);
    return nlohmann::json::parse(fichier);
}

// Hex text of any length (Python writes no leading zero), as bytes.
inline Octets hex(std::string texte) {
    if (texte.size() % 2 != 0) texte.insert(0, "0");
    return octetsDepuisHex(texte).value();
}

inline AppairageEntier entierHex(const std::string& texte) {
    return AppairageEntier(hex(texte));
}

} // namespace AuralinAirPlay::Tests
