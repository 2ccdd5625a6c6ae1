// The ALAC cookie reader over any bytes, bare or in atoms: it reads or refuses with audio, and what it reads
// writes back as a 24-byte cookie that reads the same.

#include "airplay/Audio/AudioConfigurationALAC.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace AuralinAirPlay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    try {
        const auto configuration = AudioConfigurationALAC::depuisCookie(OctetsVue(donnees, taille));
        const Octets cookie = configuration.cookie();
        if (cookie.size() != AudioConfigurationALAC::taille || AudioConfigurationALAC::depuisCookie(cookie) != configuration)
            std::abort();
        (void)configuration.fmtp();
    } catch (const ErreurAirPlay& e) {
        if (e.cas() != ErreurAirPlay::Cas::audio) std::abort();
    }
    return 0;
}
