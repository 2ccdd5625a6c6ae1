#pragma once
// How durations and speaker states read in the application's log: French, numbers with a point whatever the
// user's language.

#include "airplay/Contrat/EtatEnceinte.hpp"
#include "fondation/HorlogeContinue.hpp"

#include <string>

namespace Auralin {

// The duration in seconds, with its fraction.
double secondes(Duree duree) noexcept;

// Seconds with two decimals, a space and "s": "1.50 s", "0.00 s".
std::string libelle(Duree duree);

// "allumée, volume 0.25", "erreur : " + the error's sentence [+ " (" + its technical detail + ")"],
// "éteinte", "connexion".
std::string libelleJournal(const AuralinAirPlay::EtatEnceinte& etat);

} // namespace Auralin
