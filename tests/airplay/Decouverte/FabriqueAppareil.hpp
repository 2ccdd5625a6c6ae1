#pragma once
// Device records for the tests of discovery's values: only what a case needs is written.

#include "airplay/Decouverte/DecouverteAppareil.hpp"

#include <optional>
#include <string>

namespace AuralinAirPlay::Essais {

inline DecouverteAppareil appareil(std::string id, TexteTXT txtAirPlay = {}, TexteTXT txtRaop = {},
                                   std::optional<DecouverteInfo> info = std::nullopt,
                                   std::string nomService = "Enceinte") {
    return DecouverteAppareil{IdentifiantEnceinte(std::move(id)), std::move(nomService), {"192.168.1.20", 7000},
                              std::move(txtAirPlay), std::move(txtRaop), std::move(info), std::nullopt};
}

} // namespace AuralinAirPlay::Essais
