#include "app/Etat/AppSuivie.hpp"

#include "airplay/Contrat/NomsDeCas.hpp"
#include "plateforme/DossierXdg.hpp"

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace Auralin {

namespace {

struct Identites {
    std::string_view valeurBrute;
    std::string_view bundle;
    // Desktop-entry ids: the distribution's package, its Flatpak, its Snap.
    std::span<const std::string_view> bureau;
};

constexpr std::array<std::string_view, 3> bureauSpotify{"spotify.desktop", "com.spotify.Client.desktop",
                                                        "spotify_spotify.desktop"};
// The desktop's music library player.
constexpr std::array<std::string_view, 2> bureauMusique{"org.gnome.Rhythmbox3.desktop", "rhythmbox.desktop"};
// A podcast player, followed by its sound only.
constexpr std::array<std::string_view, 2> bureauPodcasts{"gpodder.desktop", "org.gpodder.gpodder.desktop"};

constexpr std::array<Identites, 3> identites{
    Identites{"spotify", "com.spotify.client", bureauSpotify},
    Identites{"musique", "com.apple.Music", bureauMusique},
    Identites{"podcasts", "com.apple.podcasts", bureauPodcasts},
};
static_assert(identites.size() == AuralinAirPlay::nombreDeCas<AppSuivie::podcasts>);

const Identites& de(AppSuivie app) noexcept {
    return identites[static_cast<std::size_t>(app)];
}

// Where desktop entries live, most personal first, as the XDG Base Directory rules list them.
std::vector<std::filesystem::path> dossiersDonnees() {
    std::vector<std::filesystem::path> dossiers{
        AuralinPlateforme::dossierXdg("XDG_DATA_HOME", ".local/share")};
    const char* variable = std::getenv("XDG_DATA_DIRS");
    const std::string_view liste =
        variable != nullptr && *variable != '\0' ? variable : "/usr/local/share/:/usr/share/";
    for (std::size_t debut = 0; debut <= liste.size();) {
        const auto fin = std::min(liste.find(':', debut), liste.size());
        // Relative entries are ignored, as the rules ask.
        if (const std::filesystem::path dossier(liste.substr(debut, fin - debut)); dossier.is_absolute())
            dossiers.push_back(dossier);
        debut = fin + 1;
    }
    return dossiers;
}

} // namespace

std::string_view valeurBrute(AppSuivie app) noexcept {
    return de(app).valeurBrute;
}

std::optional<AppSuivie> appSuivieDepuisValeurBrute(std::string_view texte) noexcept {
    return AuralinAirPlay::casNomme<AppSuivie>(identites, texte, &Identites::valeurBrute);
}

std::string_view bundle(AppSuivie app) noexcept {
    return de(app).bundle;
}

std::optional<AppSuivie> appSuivieDe(std::string_view bundle) noexcept {
    return AuralinAirPlay::casNomme<AppSuivie>(identites, bundle, &Identites::bundle);
}

bool possede(AppSuivie app, std::string_view bundleProcessus) noexcept {
    const auto cle = bundle(app);
    if (!bundleProcessus.starts_with(cle)) return false;
    return bundleProcessus.size() == cle.size() || bundleProcessus[cle.size()] == '.';
}

std::span<const std::string_view> identifiantsBureau(AppSuivie app) noexcept {
    return de(app).bureau;
}

std::optional<std::filesystem::path> emplacement(AppSuivie app) {
    for (const auto& dossier : dossiersDonnees()) {
        for (const auto id : identifiantsBureau(app)) {
            auto chemin = dossier / "applications" / id;
            std::error_code erreur;
            if (std::filesystem::is_regular_file(chemin, erreur)) return chemin;
        }
    }
    return std::nullopt;
}

} // namespace Auralin
