// The log's masking of texts that come from the network (service names, announced names): any bytes, valid
// UTF-8 or not, give a text without a crash, and masking what is already masked changes nothing.

#include "airplay/Commun/Journal.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    const auto masque = AuralinAirPlay::Journal::masqueAdressesMaterielles(texte);
    if (AuralinAirPlay::Journal::masqueAdressesMaterielles(masque) != masque) std::abort();
    AuralinAirPlay::Journal::masque(texte);
    return 0;
}
