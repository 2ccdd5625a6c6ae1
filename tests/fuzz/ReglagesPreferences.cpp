// The settings file as a person may have edited it, or as a crash may have cut it: whatever it holds, the
// preferences load without crashing, every retained level is within 0…1 and dated, the retained rooms written
// back read back equal, and every member of the retained rooms' text is either read or kept as unreadable.

#include "app/Etat/CodagePiecesRetenues.hpp"
#include "app/Etat/MagasinReglages.hpp"
#include "app/Etat/Preferences.hpp"

#include <asio/io_context.hpp>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

using namespace Auralin;

namespace {

void verifiePreferences(const nlohmann::json& document) {
    asio::io_context contexte;
    const auto preferences = Preferences::cree(contexte.get_executor(), MagasinReglages::memoire(document));
    const auto& pieces = preferences->pieces();
    for (const auto& [id, piece] : pieces) {
        if (piece.volume && !(*piece.volume >= 0 && *piece.volume <= 1)) std::abort();
        if (!piece.vueLe) std::abort();
    }
    const auto relues = lisPiecesRetenues(ecrisPiecesRetenues(pieces));
    if (!relues.illisibles.empty() || relues.pieces != pieces) std::abort();
}

void verifiePiecesRetenues(std::string_view texte) {
    const auto lues = lisPiecesRetenues(texte);
    const auto json = nlohmann::json::parse(texte, nullptr, false);
    if (!json.is_object()) {
        if (!lues.pieces.empty() || lues.illisibles.size() != (texte.empty() ? 0u : 1u)) std::abort();
        return;
    }
    if (lues.pieces.size() + lues.illisibles.size() != json.size()) std::abort();
    for (const auto& illisible : lues.illisibles) {
        const auto membre = nlohmann::json::parse(illisible, nullptr, false);
        if (!membre.is_object() || membre.size() != 1 || lues.pieces.contains(membre.begin().key()))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    if (const auto document = MagasinReglages::document(texte)) verifiePreferences(*document);
    verifiePiecesRetenues(texte);
    return 0;
}
