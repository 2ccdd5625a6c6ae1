#pragma once
// A speaker's identity: one text kept exactly as given (discovery passes the announced device identifier in
// upper case). It is the key of every per-speaker table, and it is stored whole, but it is only ever shown
// abridged so that logs never carry it.

#include "airplay/Contrat/OptionsEncodage.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace AuralinAirPlay {

class IdentifiantEnceinte {
public:
    explicit IdentifiantEnceinte(std::string valeurBrute) : valeurBrute_(std::move(valeurBrute)) {}

    const std::string& valeurBrute() const noexcept { return valeurBrute_; }
    // The first four characters (as people count them) and "…"; "…" alone for four characters or fewer.
    std::string abrege() const;

    friend bool operator==(const IdentifiantEnceinte&, const IdentifiantEnceinte&) = default;

private:
    std::string valeurBrute_;
};

// A single JSON string: the whole text, or the abridged one when the options mask identifiers. Decoding
// keeps whatever text it reads.
nlohmann::json versJson(const IdentifiantEnceinte& identifiant, OptionsEncodage options);

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::IdentifiantEnceinte> {
    std::size_t operator()(const AuralinAirPlay::IdentifiantEnceinte& id) const noexcept {
        return std::hash<std::string>{}(id.valeurBrute());
    }
};

template <> struct nlohmann::adl_serializer<AuralinAirPlay::IdentifiantEnceinte> {
    static void to_json(nlohmann::json& json, const AuralinAirPlay::IdentifiantEnceinte& identifiant);
    static AuralinAirPlay::IdentifiantEnceinte from_json(const nlohmann::json& json);
};
