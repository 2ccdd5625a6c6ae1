#pragma once
// Texts about rooms that depend only on the sender's vocabulary and plain values.

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Contrat/ExigenceAcces.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Auralin::Texte {

// Why a speaker cannot be used at all.
std::string raison(AuralinAirPlay::RaisonNonPriseEnCharge raison);
// What a speaker demands before it plays.
std::string acces(const AuralinAirPlay::ExigenceAcces& exigence);
// A level from 0 to 1 as a whole percentage, halves away from zero ("13%" for 0.125). A level that is not
// a number shows as 0, and one beyond the integers' range as their bound.
std::string pourcentage(double niveau);
std::string nombreDePieces(std::int64_t nombre);
// The summary of the rooms that are on, from their names (an absent name is the saved room's): "On this
// computer", the one name, "A and B", or "3 rooms".
std::string resume(std::span<const std::optional<std::string>> nomsAllumes);
// "Rooms · " and the summary.
std::string pieces(std::span<const std::optional<std::string>> nomsAllumes);

} // namespace Auralin::Texte
