#include "app/Etat/JsonBorne.hpp"

namespace Auralin {

JsonLu lisJsonBorne(std::string_view texte) {
    JsonLu lu;
    // The parser tells each value's depth as it goes: a value too deep is dropped rather than built, and the
    // whole text is refused once parsed.
    auto garde = [&lu](int profondeur, nlohmann::json::parse_event_t evenement, nlohmann::json&) {
        // The depth told is the number of arrays and objects around: only an opening one can pass the bound.
        const bool ouvre = evenement == nlohmann::json::parse_event_t::object_start ||
                           evenement == nlohmann::json::parse_event_t::array_start;
        if (!ouvre || profondeur < profondeurJsonMaximale) return true;
        lu.tropProfond = true;
        return false;
    };
    auto valeur = nlohmann::json::parse(texte, garde, false);
    if (!lu.tropProfond && !valeur.is_discarded()) lu.valeur = std::move(valeur);
    return lu;
}

} // namespace Auralin
