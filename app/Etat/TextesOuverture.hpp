#pragma once
// The login item's state in words.

#include "app/Etat/EtatOuverture.hpp"

#include <string>

namespace Auralin::Texte {

std::string ouverture(const EtatOuverture& etat);
// "open at login: " and the state.
std::string ligneOuverture(const EtatOuverture& etat);

} // namespace Auralin::Texte
