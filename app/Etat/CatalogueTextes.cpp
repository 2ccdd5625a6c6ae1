#include "app/Etat/CatalogueTextes.hpp"

#include <nlohmann/json.hpp>

#include <array>

namespace Auralin {

// Generated at build time from textes/<code>.json.
std::string_view tableTextesEmbarquee(std::string_view nom) noexcept;

namespace {

std::unordered_map<std::string, std::string> lisTable(Langue langue) {
    std::unordered_map<std::string, std::string> table;
    const auto json = nlohmann::json::parse(tableTextesEmbarquee(valeurBrute(langue)), nullptr, false);
    if (!json.is_object()) return table;
    for (const auto& [cle, valeur] : json.items())
        if (valeur.is_string()) table.emplace(cle, valeur.get<std::string>());
    return table;
}

} // namespace

const std::unordered_map<std::string, std::string>& catalogueTextes(Langue langue) {
    // Built once, even under concurrent first calls; read without locking afterwards.
    static const std::array<std::unordered_map<std::string, std::string>, 2> tables{
        lisTable(Langue::anglais), lisTable(Langue::francais)};
    return tables[static_cast<std::size_t>(langue)];
}

} // namespace Auralin
