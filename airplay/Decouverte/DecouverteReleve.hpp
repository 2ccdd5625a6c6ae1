#pragma once
// A snapshot of the network as discovery saw it for a while.

#include "airplay/Decouverte/DecouverteEcarte.hpp"
#include "airplay/Decouverte/DecouverteEnceinte.hpp"

#include <string>
#include <vector>

namespace AuralinAirPlay {

struct DecouverteReleve {
    // The speakers made of the reachable devices, in the order of their names.
    std::vector<DecouverteEnceinte> enceintes;
    std::vector<DecouverteEcarte> ecartes;
    // Devices that could not be reached or read.
    std::vector<DecouverteEcarte> injoignables;
    // Service names of the devices still being probed.
    std::vector<std::string> enAttente;
};

} // namespace AuralinAirPlay
