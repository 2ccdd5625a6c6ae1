// ALAC frames from a sender or a file: decoding one either fails with `audio` or writes at most the 352
// stereo frames the caller's buffer holds. Seeds are frames of our own encoder (silence, a sine, noise in
// the uncompressed escape form, full-scale samples), so that runs start from frames the decoder accepts.

#include "airplay/Audio/AudioDecodeurALAC.hpp"
#include "airplay/Audio/AudioFormatAirPlay.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace AuralinAirPlay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    AudioDecodeurALAC decodeur(AudioConfigurationALAC::attendue());
    std::array<std::int16_t, AudioFormatAirPlay::imagesParPaquet * AudioFormatAirPlay::canaux> sortie{};
    try {
        const std::int64_t images = decodeur.decode(OctetsVue(donnees, taille), sortie.data());
        if (images < 0 || images > static_cast<std::int64_t>(AudioFormatAirPlay::imagesParPaquet))
            std::abort();
    } catch (const ErreurAirPlay& e) {
        if (e.cas() != ErreurAirPlay::Cas::audio) std::abort();
    }
    return 0;
}
