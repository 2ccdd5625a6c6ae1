/*
 * Checks the kind of a JSON value before converting it, so that a mismatch throws instead of being
 * converted by the library. Kind mismatches go through attendu, and their message ends up in
 * refuse.
 */
#include "airplay/Contrat/CodageJson.hpp"

#include "fondation/Nombres.hpp"

namespace AuralinAirPlay::CodageJson {

namespace {

[[noreturn]] void attendu(std::string_view genre, const nlohmann::json& trouve) {
    refuse("Expected to decode " + std::string(genre) + " but found " + trouve.type_name() + " instead.");
}

} // namespace

void refuse(const std::string& message) {
    // 302 is the library's own id for a value of the wrong type; nullptr attaches no JSON value to
    // the exception.
    throw nlohmann::json::type_error::create(302, message, nullptr);
}

const nlohmann::json& objet(const nlohmann::json& valeur) {
    if (!valeur.is_object()) attendu("an object", valeur);
    return valeur;
}

const nlohmann::json& tableau(const nlohmann::json& valeur) {
    if (!valeur.is_array()) attendu("an array", valeur);
    return valeur;
}

const nlohmann::json& champ(const nlohmann::json& valeur, std::string_view cle) {
    // objet runs first, so a value that is no object gets the "Expected to decode" message.
    return objet(valeur).at(std::string(cle));
}

std::string texte(const nlohmann::json& valeur) {
    if (!valeur.is_string()) attendu("a string", valeur);
    return valeur.get<std::string>();
}

double nombre(const nlohmann::json& valeur) {
    if (!valeur.is_number()) attendu("a number", valeur);
    // Integers are accepted too; beyond 2^53 they may be rounded.
    return valeur.get<double>();
}

nlohmann::json nombreFini(double valeur) {
    if (!std::isfinite(valeur))
        refuse("Unable to encode " + Auralin::texteDouble(valeur) + " directly in JSON.");
    return valeur;
}

namespace detail {

std::int64_t entierSigne(const nlohmann::json& valeur) {
    if (valeur.is_number_integer()) return valeur.get<std::int64_t>();
    if (!valeur.is_number_float()) attendu("an integer", valeur);
    const double d = valeur.get<double>();
    // Bounds written as powers of two, which doubles hold exactly.
    if (std::trunc(d) != d || d < -0x1p63 || d >= 0x1p63) tropGrand(valeur);
    // The cast is defined only after the test above: 3.0 gives 3, while 2.5 and NaN fail the trunc
    // comparison.
    return static_cast<std::int64_t>(d);
}

void tropGrand(const nlohmann::json& valeur) {
    refuse("Parsed JSON number <" + valeur.dump() + "> does not fit in the integer expected.");
}

} // namespace detail

} // namespace AuralinAirPlay::CodageJson
