/*
 * Checks that EntreeBureau::icone reads the Icon key of the [Desktop Entry] group from a desktop
 * file's text, and gives nullopt when that group has no value for it.
 */
#include "app/Panneau/EntreeBureau.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace Auralin;

namespace {

TEST(EntreeBureau, lIconeDuGroupePrincipal) {
    // Spaces around the key and value and a CRLF ending are dropped. A commented, localised or
    // empty Icon does not count, nor does one outside the group.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cas{
        {"[Desktop Entry]\nName=Spotify\nIcon=spotify-client\nExec=spotify %U\n", "spotify-client"},
        {"[Desktop Entry]\r\nIcon = /opt/app/icone.png \r\n", "/opt/app/icone.png"},
        {"# Icon=commentaire\n[Desktop Entry]\nIcon[fr]=localisee\nIcon=vraie\n", "vraie"},
        {"[Desktop Action Nouveau]\nIcon=action\n[Desktop Entry]\nName=x\n", std::nullopt},
        {"Icon=avant-le-groupe\n[Desktop Entry]\n", std::nullopt},
        {"[Desktop Entry]\nIcon=\n", std::nullopt},
        {"[Desktop Entry]\nIconeuh=non\nsans égal\n\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [texte, attendu] : cas)
        EXPECT_EQ(EntreeBureau::icone(texte), attendu) << texte;
}

} // namespace
