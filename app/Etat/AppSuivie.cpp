/*
 * Maps each followed app to its texts and its tracker counterpart through one constant table.
 * Going from an app to its data is an index into the table; going back from a text is a search on
 * one of its columns.
 */
#include "app/Etat/AppSuivie.hpp"

#include "airplay/Contrat/NomsDeCas.hpp"

namespace Auralin {

namespace {

struct Identites {
    std::string_view valeurBrute;
    std::string_view bundle;
    AppEnEcoute enEcoute;
};

// The rows must follow the declaration order of `AppSuivie`, whose value is the index used by
// `de`.
constexpr std::array<Identites, 3> identites{
    Identites{"spotify", "com.spotify.client", AppEnEcoute::spotify},
    Identites{"musique", "com.apple.Music", AppEnEcoute::musique},
    Identites{"podcasts", "com.apple.podcasts", AppEnEcoute::podcasts},
};
// Checks the number of rows, not their order: two swapped rows would still compile and exchange
// the identities of their apps.
static_assert(identites.size() == AuralinAirPlay::nombreDeCas<AppSuivie::podcasts>);

const Identites& de(AppSuivie app) noexcept {
    return identites[static_cast<std::size_t>(app)];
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
    // Its identifier is its player's.
    return estDeLApp(bundleProcessus, appEnEcoute(app));
}

AppEnEcoute appEnEcoute(AppSuivie app) noexcept {
    return de(app).enEcoute;
}

AppSuivie appSuivie(AppEnEcoute app) noexcept {
    // Searches by the forward mapping, so the reverse needs no table of its own. The final return
    // covers a value that no row names.
    for (const auto suivie : toutesLesApps)
        if (appEnEcoute(suivie) == app) return suivie;
    return AppSuivie::podcasts;
}

} // namespace Auralin
