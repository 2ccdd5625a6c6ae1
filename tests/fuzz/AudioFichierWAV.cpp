// The WAV reader over any file content: it reads or refuses with audio, and what it reads is whole frames of
// one or two channels.

#include "airplay/Audio/AudioFichierWAV.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace AuralinAirPlay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    try {
        const auto lu = AudioFichierWAV::depuisDonnee(OctetsVue(donnees, taille));
        const auto canaux = lu.format().canaux;
        if ((canaux != 1 && canaux != 2) || !(lu.format().frequence > 0) ||
            lu.echantillons().size() % static_cast<std::size_t>(canaux) != 0 || lu.echantillons().size() > taille / 2)
            std::abort();
        (void)lu.flottants();
    } catch (const ErreurAirPlay& e) {
        if (e.cas() != ErreurAirPlay::Cas::audio) std::abort();
    }
    return 0;
}
