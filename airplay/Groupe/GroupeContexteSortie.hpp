#pragma once
// What an output is opened with: the group's clock and timing server, shared by every output of the group,
// and the level to set while opening.

#include "airplay/Horloge/HorlogeCommune.hpp"
#include "airplay/Horloge/HorlogeServeurTemps.hpp"

#include <memory>
#include <optional>

namespace AuralinAirPlay {

struct GroupeContexteSortie {
    std::shared_ptr<const HorlogeCommune> horloge;
    std::shared_ptr<HorlogeServeurTemps> serveurTemps;
    // 0 to 1; none leaves the device's volume as it is.
    std::optional<double> volume;
};

} // namespace AuralinAirPlay
