#pragma once
// How what plays reads in the application's log. A track's title, artist and album never reach the log: only
// their lengths do, so that a log shared for help tells nothing of what the user listens to.

#include "app/EnEcoute/ErreurEnEcoute.hpp"
#include "app/EnEcoute/EtatEnEcoute.hpp"

#include <optional>
#include <string>

namespace Auralin {

// "null" for no text; otherwise "‹" + its length in user-perceived characters + " car.›" ("‹0 car.›" when
// empty).
std::string masque(const std::optional<std::string>& texte);

// "rien ne joue", or the player's identifier, "joue" or "pause", its command permission and the masked track:
// "com.apple.Music, joue, pilotage autorise, titre ‹5 car.›, artiste null, album ‹0 car.›, pochette 512
// octets".
std::string resumeMasque(const EtatEnEcoute& etat);

// A failed command or consent request as the log words it: "« com.apple.Music » fermée", "rien ne joue"…
std::string libelleJournal(const ErreurEnEcoute& erreur);

} // namespace Auralin
