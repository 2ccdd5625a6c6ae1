#pragma once
// The answer of the program's update check to the panel: the request went to the update engine, or updates are
// refused in this run (the panel then says they are not available).

namespace Auralin {

enum class RechercheMisesAJour { lancee, indisponible };

} // namespace Auralin
