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
#include <vector>

namespace Auralin::Texte {

std::string echec(const EchecCapture& echec);
std::string etat(const EtatCapture& etat);
// "Capture: " and the state.
std::string capture(const EtatCapture& etat);

// Why no speaker is listed when the receivers seen (`noms`) announce AirPlay 1 only, in two sentences: what
// was seen, and where the way to make it appear is told. None when no such receiver was seen.
struct ConseilAirPlay1Seul {
    std::string constat;
    std::string remede;
};
std::optional<ConseilAirPlay1Seul> airPlay1Seul(const std::vector<std::string>& noms);

// `airPlay1Seul`: the receivers seen that announce AirPlay 1 only; they make the advice.
std::optional<std::string> reseauLocal(AutorisationReseauLocal autorisation,
                                       const std::vector<std::string>& airPlay1Seul = {});
std::optional<std::string> capture(AutorisationCapture autorisation);
std::optional<std::string> pilotage(const AutorisationPilotage& autorisation);

} // namespace Auralin::Texte
