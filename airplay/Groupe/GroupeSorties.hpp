#pragma once
// The outputs that play one discovered speaker: one per device, in the devices' order (the leader first),
// each speaking AirPlay 2, or AirPlay 1 (RAOP) to a device that is not an Apple product and takes
// unencrypted ALAC over it.

#include "airplay/Audio/AudioEncodage.hpp"
#include "airplay/Decouverte/DecouverteEnceinte.hpp"
#include "airplay/Groupe/GroupeSortie.hpp"
#include "airplay/Raop/RaopReglages.hpp"

#include <memory>
#include <vector>

namespace AuralinAirPlay {

// A stereo pair's first device leads it and the others take no volume orders; every other device stands
// alone. Fails, with no output, for the first device that demands a code (codeRequis) or a password
// (motDePasseRequis) or that the library cannot use (nonPrisEnCharge), and for a speaker without a device
// (introuvable). A RAOP output gets `raop` with auth-setup as its device announces it.
std::vector<std::shared_ptr<GroupeSortie>> groupeSorties(const DecouverteEnceinte& enceinte, AudioEncodage encodage,
                                                         const RaopReglages& raop = RaopReglages());

} // namespace AuralinAirPlay
