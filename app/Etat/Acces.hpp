#pragma once
// What the application reads of a speaker's access demands: whether they are a refusal of access, for the
// room's state and its action, and a stable code for logs.

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Contrat/ExigenceAcces.hpp"

#include <string_view>

namespace Auralin {

// The speaker is reserved to other people (by its owner's restrictions or to its current user).
bool refusDAcces(AuralinAirPlay::RaisonNonPriseEnCharge raison) noexcept;
bool refusDAcces(const AuralinAirPlay::ExigenceAcces& exigence) noexcept;

// "aucune", "codeAffiche", "motDePasse", or for a speaker that cannot be used the reason's case name alone
// ("airPlay1Seul").
std::string_view code(const AuralinAirPlay::ExigenceAcces& exigence) noexcept;

} // namespace Auralin
