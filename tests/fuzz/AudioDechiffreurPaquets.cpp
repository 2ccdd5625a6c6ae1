// The receiver-side opener of sealed audio packets over any datagram. The key is fixed (00 01 … 1f), so
// seeds sealed with it reach the opened path.

#include "airplay/Audio/AudioDechiffreurPaquets.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <cstddef>
#include <cstdint>
#include <numeric>

using namespace AuralinAirPlay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    static const AudioDechiffreurPaquets ouvreur = [] {
        Octets cle(32);
        std::iota(cle.begin(), cle.end(), std::uint8_t{0});
        return AudioDechiffreurPaquets(cle);
    }();
    try {
        ouvreur.ouvre(OctetsVue(donnees, taille));
    } catch (const ErreurAirPlay&) {
    }
    return 0;
}
