#pragma once
// One press of a volume key that the listener took, handed from its thread to the main executor.

#include "app/Etat/ToucheVolume.hpp"
#include "fondation/Hachage.hpp"

#include <cstddef>
#include <functional>

namespace Auralin {

struct AppuiTouche {
    ToucheVolume touche = ToucheVolume::plus;
    // Shift and Alt were both held: the fine step.
    bool fin = false;
    // An automatic repeat of a held key.
    bool repetition = false;

    friend bool operator==(const AppuiTouche&, const AppuiTouche&) = default;
};

} // namespace Auralin

template <> struct std::hash<Auralin::AppuiTouche> {
    std::size_t operator()(const Auralin::AppuiTouche& appui) const noexcept {
        return Auralin::Hacheur().ajoute(appui.touche).ajoute(appui.fin).ajoute(appui.repetition).valeur();
    }
};
