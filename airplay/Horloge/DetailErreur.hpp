#pragma once
// How the clock services' log records name an error: its technical detail, or its sentence when it has none.

#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <string>

namespace AuralinAirPlay {

inline std::string detailOuPhrase(const ErreurAirPlay& e) { return e.detailTechnique().value_or(e.description()); }

} // namespace AuralinAirPlay
