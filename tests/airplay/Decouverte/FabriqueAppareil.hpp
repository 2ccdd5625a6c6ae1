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

// "Salon" resolved to 192.168.1.20:7001 (not the default port), its device information announcing -25.5 dB:
// what a session target is built from.
inline DecouverteAppareil appareilResolu() {
    DecouverteInfo info;
    info.volumeInitialDecibels = -25.5;
    auto resolu = appareil("AA:BB:CC:DD:EE:FF", {}, {}, info, "Salon");
    resolu.adresse = {"192.168.1.20", 7001};
    return resolu;
}

} // namespace AuralinAirPlay::Essais
