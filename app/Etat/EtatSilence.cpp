// Releasing the rooms after a long silence of the followed app.

#include "app/Etat/Etat.hpp"

namespace Auralin {

void Etat::lanceBoucleSilence() {}

void Etat::noteActivite() {}

} // namespace Auralin
