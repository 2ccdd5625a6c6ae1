// Each room's volume, paced towards the sender.

#include "app/Etat/Etat.hpp"

namespace Auralin {

void Etat::volumeVuEnPlace() {}

} // namespace Auralin
