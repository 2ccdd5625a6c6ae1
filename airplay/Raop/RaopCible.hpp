#pragma once
// The speaker a session talks to: its name for logs, its RTSP service, and the volume its device
// information announced.

#include "fondation/Hachage.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace AuralinAirPlay {

struct DecouverteAppareil;

struct RaopCible {
    RaopCible(std::string nom, std::string hote, std::uint16_t port = 7000,
              std::optional<double> volumeAnnonceDecibels = std::nullopt)
        : nom(std::move(nom)), hote(std::move(hote)), port(port),
          volumeAnnonceDecibels(volumeAnnonceDecibels) {}
    // The device's AirPlay 1 service: its service name, its resolved host on the port of its AirPlay 1
    // announcement (the AirPlay one without it), the volume its device information announced.
    explicit RaopCible(const DecouverteAppareil& appareil);

    std::string nom = {};
    // The speaker's address text.
    std::string hote = {};
    std::uint16_t port = 7000;
    std::optional<double> volumeAnnonceDecibels = {};

    friend bool operator==(const RaopCible&, const RaopCible&) = default;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::RaopCible> {
    std::size_t operator()(const AuralinAirPlay::RaopCible& c) const noexcept {
        return Auralin::Hacheur()
            .ajoute(c.nom)
            .ajoute(c.hote)
            .ajoute(c.port)
            .ajoute(c.volumeAnnonceDecibels.has_value())
            .ajoute(c.volumeAnnonceDecibels.value_or(0.0))
            .valeur();
    }
};
