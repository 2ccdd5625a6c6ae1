// The keyboard's volume keys driving the rooms' volume.

#include "app/Etat/Etat.hpp"

namespace Auralin {

void Etat::lanceTouches() {}

void Etat::arreteEcouteTouches() {}

} // namespace Auralin
