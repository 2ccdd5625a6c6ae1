#pragma once
// Strict reading and writing of the JSON forms of the contract types. The files that hold them (remembered
// groups, preferences) can be edited by hand or cut short: every mismatch is a clear nlohmann::json
// exception, never a silent conversion (2.5 is no channel count, 70000 no port).

#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace AuralinAirPlay::CodageJson {

// Throws nlohmann::json::type_error carrying `message`.
[[noreturn]] void refuse(const std::string& message);

// The object, or the array, that `valeur` must be.
const nlohmann::json& objet(const nlohmann::json& valeur);
const nlohmann::json& tableau(const nlohmann::json& valeur);
// The value under `cle` of an object, which must be there (nlohmann::json::out_of_range otherwise).
const nlohmann::json& champ(const nlohmann::json& valeur, std::string_view cle);
std::string texte(const nlohmann::json& valeur);
double nombre(const nlohmann::json& valeur);
// Any JSON number with an exact integral value; refused when it does not fit in T.
template <std::integral T> T entier(const nlohmann::json& valeur);

// JSON has no NaN nor infinity: writing one is refused rather than silently turned into null.
nlohmann::json nombreFini(double valeur);

namespace detail {
std::int64_t entierSigne(const nlohmann::json& valeur);
[[noreturn]] void tropGrand(const nlohmann::json& valeur);
} // namespace detail

template <std::integral T> T entier(const nlohmann::json& valeur) {
    if (valeur.is_number_unsigned()) {
        const auto n = valeur.get<std::uint64_t>();
        if (std::in_range<T>(n)) return static_cast<T>(n);
        detail::tropGrand(valeur);
    }
    const std::int64_t n = detail::entierSigne(valeur);
    if (!std::in_range<T>(n)) detail::tropGrand(valeur);
    return static_cast<T>(n);
}

} // namespace AuralinAirPlay::CodageJson
