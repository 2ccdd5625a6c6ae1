/*
 * Answers questions about a player from one constant table indexed by the enum's value, and stores
 * the player in JSON as its raw value. Whether it is running is asked of the tracker instead.
 */
#include "app/EnEcoute/AppEnEcoute.hpp"

#include "app/EnEcoute/SuiviEnEcoute.hpp"

#include "airplay/Contrat/CodageJson.hpp"
#include "airplay/Contrat/NomsDeCas.hpp"

#include <string>

namespace Auralin {

namespace {
struct Ligne {
    std::string_view valeurBrute;
    std::string_view cle;
    std::string_view nom;
    bool pilotable;
};
// The rows must follow the declaration order of `AppEnEcoute`, since `ligne` indexes by its value
// without a bounds check; a new app needs its row at the same rank.
constexpr std::array<Ligne, 3> lignes{{
    {"com.spotify.client", "spotify", "Spotify", true},
    {"com.apple.Music", "musique", "Musique", true},
    {"com.apple.podcasts", "podcasts", "Podcasts", false},
}};
const Ligne& ligne(AppEnEcoute app) noexcept { return lignes[static_cast<std::size_t>(app)]; }
} // namespace

std::string_view valeurBrute(AppEnEcoute app) noexcept { return ligne(app).valeurBrute; }
std::string_view cle(AppEnEcoute app) noexcept { return ligne(app).cle; }
std::string_view nomDansPhrases(AppEnEcoute app) noexcept { return ligne(app).nom; }
bool estPilotable(AppEnEcoute app) noexcept { return ligne(app).pilotable; }

// For a raw value "a.b", "a.b" and "a.b.c" match but "a.bc" does not, which a bare prefix test
// would accept. The size is compared first so that the index stays within the text.
bool estDeLApp(std::string_view identifiant, AppEnEcoute app) noexcept {
    const auto bundle = valeurBrute(app);
    return identifiant.starts_with(bundle) &&
           (identifiant.size() == bundle.size() || identifiant[bundle.size()] == '.');
}

std::optional<std::int32_t> processusOuvert(AppEnEcoute app, const SuiviEnEcoute& suivi) {
    return suivi.processusOuvert(app);
}

bool estOuverte(AppEnEcoute app, const SuiviEnEcoute& suivi) { return processusOuvert(app, suivi).has_value(); }

std::optional<AppEnEcoute> appDepuisValeurBrute(std::string_view texte) noexcept {
    return AuralinAirPlay::casNomme<AppEnEcoute>(lignes, texte, &Ligne::valeurBrute);
}

} // namespace Auralin

using Auralin::AppEnEcoute;

void nlohmann::adl_serializer<AppEnEcoute>::to_json(nlohmann::json& json, AppEnEcoute app) {
    json = Auralin::valeurBrute(app);
}

AppEnEcoute nlohmann::adl_serializer<AppEnEcoute>::from_json(const nlohmann::json& json) {
    const auto texte = AuralinAirPlay::CodageJson::texte(json);
    // An unknown text has no fallback app: it goes to `refuse`, which must not return, as no value
    // follows it.
    if (auto app = Auralin::appDepuisValeurBrute(texte)) return *app;
    AuralinAirPlay::CodageJson::refuse("Cannot initialize AppEnEcoute from invalid String value " + texte);
}
