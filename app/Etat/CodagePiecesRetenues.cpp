#include "app/Etat/CodagePiecesRetenues.hpp"

#include "app/Etat/JsonBorne.hpp"

#include <nlohmann/json.hpp>

namespace Auralin {

namespace {
// Names from the network may hold bytes that are no UTF-8: they are written with U+FFFD in their place
// rather than refused.
std::string compact(const nlohmann::json& json) {
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
} // namespace

PiecesLues lisPiecesRetenues(std::string_view texte) {
    PiecesLues lues;
    const auto json = lisJsonBorne(texte).valeur;
    if (!json || !json->is_object()) {
        if (!texte.empty()) lues.illisibles.emplace_back(texte);
        return lues;
    }
    for (const auto& [id, valeur] : json->items()) {
        try {
            lues.pieces.insert_or_assign(id, pieceRetenueDepuisJson(valeur));
        } catch (const nlohmann::json::exception&) {
            lues.illisibles.push_back(compact(nlohmann::json{{id, valeur}}));
        }
    }
    return lues;
}

std::string ecrisPiecesRetenues(const PiecesRetenues& pieces) {
    auto json = nlohmann::json::object();
    for (const auto& [id, piece] : pieces)
        json[id] = versJson(piece);
    return compact(json);
}

} // namespace Auralin
