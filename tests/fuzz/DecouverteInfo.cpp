// "GET /info" answers from any host on the network: the device information is read from whatever
// dictionary decodes, never fails, and its formats are always among the four the library knows.

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Decouverte/DecouverteFormats.hpp"
#include "airplay/Decouverte/DecouverteInfo.hpp"
#include "airplay/Plist/PlistBinaire.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace AuralinAirPlay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    DictionnairePlist plist;
    try {
        plist = PlistBinaire::decode(OctetsVue(donnees, taille));
    } catch (const ErreurAirPlay& e) {
        if (e.cas() != ErreurAirPlay::Cas::messageIllisible) std::abort();
        return 0;
    }
    const DecouverteInfo info(plist, static_cast<std::int64_t>(taille));
    const auto copie = info;
    if (copie != info || std::hash<DecouverteInfo>{}(copie) != std::hash<DecouverteInfo>{}(info)) std::abort();
    const DecouverteFormats formats{info.masqueFormats, info.formatsEtendus, {}};
    if (formats.retenus().size() > FormatAudio::tous.size()) std::abort();
    return 0;
}
