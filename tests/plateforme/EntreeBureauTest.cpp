/*
 * Checks how valeurEntree finds one key in the text of a desktop entry, through a table of texts
 * and expected values.
 */
#include "plateforme/EntreeBureau.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace AuralinPlateforme {
namespace {

// Desktop entries come from whoever installed an application: only the main group's own key counts.
TEST(EntreeBureauLecture, LaCleDuGroupePrincipalSeule) {
    // An empty value differs from a missing key: "Icon=" gives an empty string, while a key placed
    // before the group, in another group, or merely starting with the same letters gives nullopt.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cas{
        {"[Desktop Entry]\nName=Spotify\nIcon=spotify-client\nExec=spotify %U\n", "spotify-client"},
        {"[Desktop Entry]\r\nIcon = /opt/app/icone.png \r\n", "/opt/app/icone.png"},
        {"# Icon=commentaire\n[Desktop Entry]\nIcon[fr]=localisee\nIcon=vraie\n", "vraie"},
        {"[Desktop Action Nouveau]\nIcon=action\n[Desktop Entry]\nName=x\n", std::nullopt},
        {"Icon=avant-le-groupe\n[Desktop Entry]\n", std::nullopt},
        {"[Desktop Entry]\nIcon=\n", ""},
        {"[Desktop Entry]\nIconeuh=non\nsans égal\n\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [texte, attendu] : cas) EXPECT_EQ(valeurEntree(texte, "Icon"), attendu) << texte;
}

} // namespace
} // namespace AuralinPlateforme
