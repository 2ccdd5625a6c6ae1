#pragma once
// One speaker as the library presents it to the application. Lists and tables of speakers identify a record
// by its `id`; two records are equal only when every field is.

#include "airplay/Contrat/AdresseEnceinte.hpp"
#include "airplay/Contrat/ExigenceAcces.hpp"
#include "airplay/Contrat/GenreEnceinte.hpp"
#include "airplay/Contrat/IdentifiantEnceinte.hpp"
#include "airplay/Contrat/OptionsEncodage.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace AuralinAirPlay {

struct Enceinte {
    IdentifiantEnceinte id;
    std::string nom;
    // As the speaker announces it.
    std::string modele;
    GenreEnceinte genre;
    std::vector<AdresseEnceinte> adresses;
    ExigenceAcces acces;
    // The level (0 to 1) the speaker announces; absent when it announces none, or a value that is not finite.
    std::optional<double> volumeInitial;
    // The devices that make up a stereo pair or a group.
    std::vector<IdentifiantEnceinte> membres;

    friend bool operator==(const Enceinte&, const Enceinte&) = default;
    std::size_t hache() const noexcept;
};

// {"id", "nom", "modele", "genre", "adresses", "acces", "volumeInitial", "membres"}; "volumeInitial" is left
// out when absent and may be missing when decoding, every other key is required.
nlohmann::json versJson(const Enceinte& enceinte, OptionsEncodage options);

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::Enceinte> {
    std::size_t operator()(const AuralinAirPlay::Enceinte& enceinte) const noexcept {
        return enceinte.hache();
    }
};

template <> struct nlohmann::adl_serializer<AuralinAirPlay::Enceinte> {
    static void to_json(nlohmann::json& json, const AuralinAirPlay::Enceinte& enceinte);
    static AuralinAirPlay::Enceinte from_json(const nlohmann::json& json);
};
