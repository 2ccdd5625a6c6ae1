#pragma once
// Texts about the capture of the followed app's sound and about what the application may do: why a capture
// failed, where it stands, and what to tell of each permission (nothing, when there is nothing to tell).

#include "app/Etat/AutorisationCapture.hpp"
#include "app/Etat/AutorisationPilotage.hpp"
#include "app/Etat/AutorisationReseauLocal.hpp"
#include "app/Etat/EchecCapture.hpp"
#include "app/Etat/EtatCapture.hpp"

#include <optional>
#include <string>

namespace Auralin::Texte {

std::string echec(const EchecCapture& echec);
std::string etat(const EtatCapture& etat);
// "Capture: " and the state.
std::string capture(const EtatCapture& etat);

std::optional<std::string> reseauLocal(AutorisationReseauLocal autorisation);
std::optional<std::string> capture(AutorisationCapture autorisation);
std::optional<std::string> pilotage(const AutorisationPilotage& autorisation);

} // namespace Auralin::Texte
