/*
 * Converts a playback state to and from its text, "joue" or "pause", and carries that text to and
 * from JSON.
 */
#include "app/EnEcoute/LectureEnEcoute.hpp"

#include "airplay/Contrat/CodageJson.hpp"
#include "airplay/Contrat/NomsDeCas.hpp"

#include <array>
#include <string>

namespace Auralin {

namespace {
// Looked up by the enumerator's numeric value, so the order must follow the enum's.
constexpr std::array<std::string_view, 2> valeursLecture{"joue", "pause"};
}

std::string_view valeurBrute(LectureEnEcoute lecture) noexcept {
    return valeursLecture[static_cast<std::size_t>(lecture)];
}

std::optional<LectureEnEcoute> lectureDepuisValeurBrute(std::string_view texte) noexcept {
    return AuralinAirPlay::casNomme<LectureEnEcoute>(valeursLecture, texte);
}

} // namespace Auralin

using Auralin::LectureEnEcoute;

void nlohmann::adl_serializer<LectureEnEcoute>::to_json(nlohmann::json& json, LectureEnEcoute lecture) {
    json = Auralin::valeurBrute(lecture);
}

LectureEnEcoute nlohmann::adl_serializer<LectureEnEcoute>::from_json(const nlohmann::json& json) {
    const auto texte = AuralinAirPlay::CodageJson::texte(json);
    // Any other text, "stop" for instance, goes to `refuse`; nothing is returned after it, so it
    // must not come back.
    if (auto lecture = Auralin::lectureDepuisValeurBrute(texte)) return *lecture;
    AuralinAirPlay::CodageJson::refuse("Cannot initialize LectureEnEcoute from invalid String value " + texte);
}
