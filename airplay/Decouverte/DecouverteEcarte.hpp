#pragma once
// A device that discovery set aside or could not reach, and why, as a French sentence.

#include "fondation/Hachage.hpp"

#include <cstddef>
#include <functional>
#include <string>

namespace AuralinAirPlay {

struct DecouverteEcarte {
    std::string nomService;
    std::string modele;
    std::string raison;

    friend bool operator==(const DecouverteEcarte&, const DecouverteEcarte&) = default;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::DecouverteEcarte> {
    std::size_t operator()(const AuralinAirPlay::DecouverteEcarte& ecarte) const noexcept {
        return Auralin::Hacheur().ajoute(ecarte.nomService).ajoute(ecarte.modele).ajoute(ecarte.raison).valeur();
    }
};
