// The control channel's frame reader over bytes from the network, delivered in chunks of varying sizes.
// The first input byte picks the chunk size; the key is fixed, so seeds made with it reach the opened path.

#include "airplay/Appairage/AppairageCanalChiffre.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>

using namespace AuralinAirPlay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    if (taille == 0) return 0;
    Octets cle(32);
    std::iota(cle.begin(), cle.end(), std::uint8_t{0});
    const CleSymetrique cleFixe{cle};
    AppairageCanalChiffre canal(cleFixe, cleFixe);
    const std::size_t morceau = donnees[0] == 0 ? taille : donnees[0];
    const OctetsVue flux(donnees + 1, taille - 1);
    try {
        for (std::size_t debut = 0; debut < flux.size(); debut += morceau)
            canal.dechiffre(flux.subspan(debut, std::min(morceau, flux.size() - debut)));
    } catch (const ErreurAirPlay&) {
    }
    return 0;
}
