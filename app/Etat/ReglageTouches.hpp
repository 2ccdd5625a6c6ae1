#pragma once
// The record of one press applied by the volume keys, which the panel's volume indicator shows. Two
// presses never compare equal: their number differs.

#include "app/Etat/ToucheVolume.hpp"
#include "fondation/Hachage.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Auralin {

struct ReglageTouches {
    ToucheVolume touche = ToucheVolume::plus;
    // Shift and Alt were held (recorded for the mute key too).
    bool fin = false;
    // The highest new level among the rooms the press acted on.
    double niveau = 0;
    // After this press the keys hold some room muted.
    bool muet = false;
    // `niveau` is 1.0 or more.
    bool maximum = false;
    // The name of each room the press acted on, in room order; none for a room without a name.
    std::vector<std::optional<std::string>> noms;
    // The number of presses applied since launch, this one included.
    int numero = 0;
    std::chrono::system_clock::time_point date;

    std::size_t pieces() const noexcept { return noms.size(); }

    friend bool operator==(const ReglageTouches&, const ReglageTouches&) = default;
};

} // namespace Auralin

template <> struct std::hash<Auralin::ReglageTouches> {
    std::size_t operator()(const Auralin::ReglageTouches& reglage) const noexcept {
        Auralin::Hacheur hacheur;
        hacheur.ajoute(reglage.touche)
            .ajoute(reglage.fin)
            .ajoute(reglage.niveau)
            .ajoute(reglage.muet)
            .ajoute(reglage.maximum);
        for (const auto& nom : reglage.noms)
            hacheur.ajoute(nom);
        return hacheur.ajoute(reglage.numero).ajoute(reglage.date.time_since_epoch().count()).valeur();
    }
};
