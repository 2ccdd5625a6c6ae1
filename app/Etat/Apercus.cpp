/*
 * Assembles sample states from fixed values and the caller's arguments, without capturing sound or
 * listening to keys.
 */
#include "app/Etat/Apercus.hpp"

#include <algorithm>
#include <chrono>

namespace Auralin::Apercus {

EchecCapture echecSansSon() {
    return EchecCapture::tap(ErreurCapture::aucunCycle());
}

EchecCapture echecPanne() {
    constexpr std::int32_t erreurMaterielleNonPrecisee = 2003329396; // 'what'
    return EchecCapture::tap(ErreurCapture::demarrage(erreurMaterielleNonPrecisee));
}

ReglageTouches reglageTouches(ToucheVolume touche, double niveau, bool muet,
                              std::vector<std::optional<std::string>> noms) {
    ReglageTouches reglage;
    reglage.touche = muet ? ToucheVolume::muet : touche;
    reglage.fin = false;
    // Mute wins over the other arguments: muted at 0.7 gives level 0 and no maximum. Unmuted, 1.4
    // is clamped to 1 and therefore marks the maximum below.
    reglage.niveau = muet ? 0 : std::clamp(niveau, 0.0, 1.0);
    reglage.muet = muet;
    reglage.maximum = reglage.niveau >= 1;
    reglage.noms = std::move(noms);
    reglage.numero = 1;
    reglage.date = std::chrono::system_clock::now();
    return reglage;
}

} // namespace Auralin::Apercus
