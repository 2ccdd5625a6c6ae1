// Choosing the followed app: automatically among those that play, or as the user forces it.

#include "app/Etat/Etat.hpp"

namespace Auralin {

void Etat::majSourceAuto() {}

void Etat::majAilleurs() {}

void Etat::noteSortieAudioEnEcoute() {}

std::optional<LectureDite> Etat::lectureDite(const SourceCapture&) const { return std::nullopt; }

bool Etat::sortDuSon(const SourceCapture&) const { return false; }

} // namespace Auralin
