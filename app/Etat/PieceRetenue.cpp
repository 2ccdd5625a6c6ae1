/*
 * Hashes a retained room and converts it to and from a JSON object. Name and on/off state are
 * required when reading; volume, genre and last-seen date are optional. Writing leaves out an
 * absent optional, and reading takes a missing or null member as none, so an absent value survives
 * the round trip.
 */
#include "app/Etat/PieceRetenue.hpp"

#include "airplay/Contrat/CodageJson.hpp"
#include "fondation/Hachage.hpp"

#include <cmath>

namespace Auralin {

namespace CodageJson = AuralinAirPlay::CodageJson;

namespace {

// The member `cle`, or none when it is absent or null.
const nlohmann::json* facultatif(const nlohmann::json& objet, const char* cle) {
    const auto trouve = objet.find(cle);
    // The pointer leads into `objet` and is valid only while that object lives unchanged.
    return trouve == objet.end() || trouve->is_null() ? nullptr : &*trouve;
}

} // namespace

std::size_t PieceRetenue::hache() const noexcept {
    Hacheur hacheur;
    hacheur.ajoute(nom).ajoute(volume.has_value());
    if (volume) hacheur.ajoute(*volume);
    hacheur.ajoute(genre.has_value());
    if (genre) hacheur.ajoute(static_cast<int>(*genre));
    // As for the volume and genre, a presence flag goes in first, so an absent date differs from
    // one at 0 seconds.
    hacheur.ajoute(allumee).ajoute(vueLe.has_value());
    if (vueLe) hacheur.ajoute(vueLe->secondesDepuisReference);
    return hacheur.valeur();
}

nlohmann::json versJson(const PieceRetenue& piece) {
    // Each inner pair starts with a string, so the library builds an object, not an array:
    // {"allumee":true,"nom":"Salon"}.
    nlohmann::json json{{"nom", piece.nom}, {"allumee", piece.allumee}};
    if (piece.volume) json["volume"] = CodageJson::nombreFini(*piece.volume);
    if (piece.genre) json["genre"] = valeurBrute(*piece.genre);
    if (piece.vueLe) json["vueLe"] = CodageJson::nombreFini(piece.vueLe->secondesDepuisReference);
    return json;
}

PieceRetenue pieceRetenueDepuisJson(const nlohmann::json& json) {
    PieceRetenue piece;
    piece.nom = CodageJson::texte(CodageJson::champ(json, "nom"));
    const auto& allumee = CodageJson::champ(json, "allumee");
    // Strict: 1 or "true" is refused rather than converted.
    if (!allumee.is_boolean())
        CodageJson::refuse("Expected to decode Bool but found " + std::string(allumee.type_name()));
    piece.allumee = allumee.get<bool>();
    if (const auto* volume = facultatif(json, "volume")) piece.volume = CodageJson::nombre(*volume);
    if (const auto* genre = facultatif(json, "genre")) {
        const auto texte = CodageJson::texte(*genre);
        // An unknown genre is refused, not read as none, which would pass for a room saved without
        // one.
        piece.genre = genrePieceDepuisValeurBrute(texte);
        if (!piece.genre)
            CodageJson::refuse("Cannot initialize GenrePiece from invalid String value " + texte);
    }
    if (const auto* vueLe = facultatif(json, "vueLe")) {
        const double secondes = CodageJson::nombre(*vueLe);
        // An infinite or NaN count of seconds is no date, so it is refused before one is built.
        if (!std::isfinite(secondes)) CodageJson::refuse("Date out of range");
        piece.vueLe = DateCalendrier{secondes};
    }
    return piece;
}

} // namespace Auralin
