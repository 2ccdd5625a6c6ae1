/*
 * Saves a list of moved streams as a JSON object whose "flux" array holds one object per stream,
 * and reads it back. Reading is all or nothing: one entry with a missing or mistyped field gives
 * none for the whole map, while fields it does not know are ignored. An empty list is still a
 * valid map, distinct from none.
 */
#include "plateforme/CarteRestauration.hpp"

#include "plateforme/DossierXdg.hpp"
#include "plateforme/FichierAtomique.hpp"
#include "plateforme/FichierRegulier.hpp"

#include <nlohmann/json.hpp>

#include <limits>
#include <system_error>

namespace AuralinPlateforme {

std::filesystem::path CarteRestauration::chemin(const std::string& etiquette) {
    return dossierXdg("XDG_STATE_HOME", ".local/state") / "auralin" / ("capture-" + etiquette + ".json");
}

void CarteRestauration::ecris(const std::filesystem::path& fichier) const {
    auto liste = nlohmann::json::array();
    for (const auto& entree : flux)
        liste.push_back({{"flux", entree.flux},
                         {"puits", entree.puits},
                         {"parDefaut", entree.parDefaut},
                         {"identite", entree.identite}});
    // The folder comes first, as a fresh account may not have it yet.
    creeDossiers(fichier.parent_path(), 0700);
    ecrisAtomiquement(fichier, nlohmann::json{{"flux", liste}}.dump(), 0600);
}

std::optional<CarteRestauration> CarteRestauration::lis(const std::filesystem::path& fichier) {
    // A map names a few streams: anything larger, or not a regular file, is not ours to restore from.
    constexpr std::size_t tailleMaximale = 1 << 20;
    const auto lu = litFichierRegulier(fichier, tailleMaximale);
    if (!lu.contenu) return std::nullopt;
    // With exceptions turned off, bad JSON gives a discarded value, which then fails `is_object`.
    const auto document = nlohmann::json::parse(*lu.contenu, nullptr, false);
    if (!document.is_object() || !document.contains("flux") || !document["flux"].is_array()) return std::nullopt;
    CarteRestauration carte;
    for (const auto& element : document["flux"]) {
        if (!element.is_object()) return std::nullopt;
        const auto index = element.find("flux");
        const auto puits = element.find("puits");
        const auto parDefaut = element.find("parDefaut");
        const auto identite = element.find("identite");
        // The range is checked on 64 bits before the narrower `get`: 4294967296 would otherwise
        // come back as stream 0.
        if (index == element.end() || !index->is_number_unsigned() ||
            index->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max() || puits == element.end() ||
            !puits->is_string() || parDefaut == element.end() || !parDefaut->is_boolean() ||
            identite == element.end() || !identite->is_string())
            return std::nullopt;
        carte.flux.push_back({index->get<std::uint32_t>(), puits->get<std::string>(), parDefaut->get<bool>(),
                              identite->get<std::string>()});
    }
    return carte;
}

void CarteRestauration::efface(const std::filesystem::path& fichier) noexcept {
    // A file already gone is no error, and a failed removal goes unreported.
    std::error_code ignoree;
    std::filesystem::remove(fichier, ignoree);
}

} // namespace AuralinPlateforme
