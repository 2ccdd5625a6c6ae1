// Turning the rooms that were on at the last run back on.

#include "app/Etat/Etat.hpp"

namespace Auralin {

void Etat::repriseAuLancement() {}

void Etat::reapparues(const std::vector<Id>&) {}

void Etat::examineReprise() {}

std::vector<Etat::Id> Etat::piecesAReprendre() const { return {}; }

bool Etat::attendReprise(const Id&) const { return false; }

bool Etat::retireDeReprise(const Id&) { return false; }

std::size_t Etat::videReprise() { return 0; }

} // namespace Auralin
