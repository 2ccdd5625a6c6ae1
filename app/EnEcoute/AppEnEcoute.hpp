#pragma once
// The followed player apps. Their raw values are the identifiers under which they are stored in settings and
// named in logs; on Linux each one stands for the players listed in `IdentitesApps`.

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Auralin {

class SuiviEnEcoute;

// Declaration order is the order in which every player is walked.
enum class AppEnEcoute : std::uint8_t { spotify, musique, podcasts };

inline constexpr std::array<AppEnEcoute, 3> toutesLesAppsEnEcoute{AppEnEcoute::spotify, AppEnEcoute::musique,
                                                                  AppEnEcoute::podcasts};

std::string_view valeurBrute(AppEnEcoute app) noexcept;
// Exact and case-sensitive: "com.apple.music" builds nothing.
std::optional<AppEnEcoute> appDepuisValeurBrute(std::string_view texte) noexcept;
// The short stable key of log and event lines.
std::string_view cle(AppEnEcoute app) noexcept;
// The name used inside sentences.
std::string_view nomDansPhrases(AppEnEcoute app) noexcept;
// Whether the player accepts transport commands from another app.
bool estPilotable(AppEnEcoute app) noexcept;
// Whether a process identifier (a `ProcessusAudio::bundle`) is the app's own, or one of its auxiliary
// processes' (its raw value followed by "." and more).
bool estDeLApp(std::string_view identifiant, AppEnEcoute app) noexcept;

// The pid of the app's running instance as the tracker last heard of it (from the bus and its owner), or
// none; and whether there is one. On the main executor, like the tracker.
std::optional<std::int32_t> processusOuvert(AppEnEcoute app, const SuiviEnEcoute& suivi);
bool estOuverte(AppEnEcoute app, const SuiviEnEcoute& suivi);

} // namespace Auralin

// Its raw value, as a string.
template <> struct nlohmann::adl_serializer<Auralin::AppEnEcoute> {
    static void to_json(nlohmann::json& json, Auralin::AppEnEcoute app);
    static Auralin::AppEnEcoute from_json(const nlohmann::json& json);
};
