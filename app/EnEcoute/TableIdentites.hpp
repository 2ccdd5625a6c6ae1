#pragma once
// The one table from the followed apps to their Linux identities. The apps keep their stored identifiers
// ("com.spotify.client"…); everything that meets a real program on the desktop (players on D-Bus, processes,
// audio clients, desktop entries) looks it up here. Tests add their own players (mpv, paplay) to a copy.

#include "app/EnEcoute/AppEnEcoute.hpp"
#include "app/EnEcoute/IdentitesApp.hpp"

#include <array>

namespace Auralin {

class TableIdentites {
public:
    // Spotify (its package and its Flatpak), the desktop's music library players for "Musique", a podcast
    // player for "Podcasts" (followed by its sound only: it has no MPRIS name here).
    static TableIdentites standard();

    const IdentitesApp& de(AppEnEcoute app) const noexcept { return apps_[static_cast<std::size_t>(app)]; }
    IdentitesApp& de(AppEnEcoute app) noexcept { return apps_[static_cast<std::size_t>(app)]; }

private:
    std::array<IdentitesApp, 3> apps_;
};

} // namespace Auralin
