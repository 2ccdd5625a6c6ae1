// The reader of a speaker's GET_PARAMETER volume answer: any bytes give a finite number or none,
// and a volume always matches itself.

#include "airplay/Commun/VolumeLu.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace AuralinAirPlay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const auto volume = VolumeLu::depuisParametres(OctetsVue(donnees, taille));
    if (volume && (!std::isfinite(*volume) || !VolumeLu::concorde(*volume, *volume))) __builtin_trap();
    return 0;
}
