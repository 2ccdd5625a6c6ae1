// The reader of a speaker's GET_PARAMETER volume answer: any bytes give a finite number or none.

#include "airplay/Raop/RaopMessages.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace AuralinAirPlay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const auto volume = RaopMessages::volume(OctetsVue(donnees, taille));
    if (volume && !std::isfinite(*volume)) __builtin_trap();
    return 0;
}
