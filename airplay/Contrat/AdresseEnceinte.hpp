/*
 * Holds a host and port pair that can be compared, hashed and stored as JSON.
 */
#pragma once
// One network address of a speaker.

#include "fondation/Hachage.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace AuralinAirPlay {

struct AdresseEnceinte {
    // Compared and hashed as plain text: two spellings of one host are two addresses.
    std::string hote;
    std::uint16_t port = 0;

    friend bool operator==(const AdresseEnceinte&, const AdresseEnceinte&) = default;
};

} // namespace AuralinAirPlay

// Takes in the same two fields as the defaulted equality, so equal addresses hash alike; a new
// field belongs here too.
template <> struct std::hash<AuralinAirPlay::AdresseEnceinte> {
    std::size_t operator()(const AuralinAirPlay::AdresseEnceinte& adresse) const noexcept {
        return Auralin::Hacheur().ajoute(adresse.hote).ajoute(adresse.port).valeur();
    }
};

// {"hote": "192.168.1.20", "port": 7000}
template <> struct nlohmann::adl_serializer<AuralinAirPlay::AdresseEnceinte> {
    static void to_json(nlohmann::json& json, const AuralinAirPlay::AdresseEnceinte& adresse);
    static AuralinAirPlay::AdresseEnceinte from_json(const nlohmann::json& json);
};
