#pragma once
// How the watch over silence words, in the log, why the rooms that are on receive nothing worth sending.

#include "app/Etat/LectureDite.hpp"

#include <optional>
#include <string>

namespace Auralin {

// The first reason that holds: the capture failed while the source plays; the capture delivers only zeros;
// the source makes no sound here (or there is none, or it says nothing of its playback); what it says of its
// playback while its output stays open.
std::string pourquoiSilence(bool echec, bool muette, bool sortDuSon, std::optional<LectureDite> dite);

} // namespace Auralin
