#pragma once
// The update engine's services in the program: downloads over HTTPS with the system's certificate
// authorities, and the installation rule (replace only a copy the user owns; otherwise leave the verified
// artifact in the cache folder's "mises-a-jour" and say where).

#include "app/shell/MoteurMisesAJour.hpp"

namespace Auralin {

ServicesMoteur servicesMisesAJour(std::function<void(const FluxMiseAJour* trouvee)> presente);

} // namespace Auralin
