// Property lists from any host on the network: decoding either gives a dictionary that encodes and decodes
// back to itself, or fails with messageIllisible.

#include "airplay/Plist/PlistBinaire.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace AuralinAirPlay;

namespace {

// NaN never equals itself: such dictionaries are compared through their bytes instead.
bool contientNaN(const ValeurPlist& valeur) {
    if (const auto* reel = valeur.si<double>()) return std::isnan(*reel);
    if (const auto* date = valeur.si<DatePlist>()) return std::isnan(date->secondesDepuis2001);
    if (const auto* tableau = valeur.si<ValeurPlist::Tableau>())
        for (const auto& element : *tableau)
            if (contientNaN(element)) return true;
    if (const auto* dictionnaire = valeur.si<DictionnairePlist>())
        for (const auto& [cle, element] : *dictionnaire)
            if (contientNaN(element)) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    DictionnairePlist lu;
    try {
        lu = PlistBinaire::decode(OctetsVue(donnees, taille));
    } catch (const ErreurAirPlay& e) {
        if (e.cas() != ErreurAirPlay::Cas::messageIllisible) std::abort();
        return 0;
    }
    const auto encode = PlistBinaire::encode(lu);
    const auto relu = PlistBinaire::decode(encode);
    if (contientNaN(lu) ? PlistBinaire::encode(relu) != encode : relu != lu) std::abort();
    return 0;
}
