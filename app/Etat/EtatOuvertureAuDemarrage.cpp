// Opening the application at login.

#include "app/Etat/Etat.hpp"

namespace Auralin {

void Etat::lanceOuverture() {}

} // namespace Auralin
