// The sender's per-room statistics, polled while rooms are on.

#include "app/Etat/Etat.hpp"

namespace Auralin {

void Etat::lanceStatistiques() {}

} // namespace Auralin
