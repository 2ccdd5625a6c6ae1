#include "app/CaptureApp/IdentiteApp.hpp"

#include <array>
#include <string_view>

namespace Auralin {

namespace {

struct ProgrammesApp {
    std::string_view app;
    std::array<std::string_view, 4> identites;
};

// Program names, application ids and Flatpak ids of each followed app's players.
constexpr std::array<ProgrammesApp, 3> programmes{{
    {"com.spotify.client", {"spotify", "com.spotify.Client", "", ""}},
    {"com.apple.Music", {"rhythmbox", "org.gnome.Rhythmbox3", "", ""}},
    {"com.apple.podcasts", {"gpodder", "org.gpodder.gpodder", "", ""}},
}};

} // namespace

std::string identiteApp(const AuralinPlateforme::ClientPulse& client) {
    for (const auto& identite : {client.idFlatpak, client.idApp, client.binaire}) {
        if (identite.empty()) continue;
        for (const auto& app : programmes)
            for (const auto connue : app.identites)
                if (!connue.empty() && connue == identite) return std::string(app.app);
    }
    for (const auto& identite : {client.idFlatpak, client.idApp, client.binaire})
        if (!identite.empty()) return identite;
    return {};
}

} // namespace Auralin
