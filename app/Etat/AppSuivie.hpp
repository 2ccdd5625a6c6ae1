#pragma once
// The music apps whose sound the application follows, always listed in this order. Each keeps its identifier
// of the other desktop system as its stored key ("com.spotify.client"): it appears in settings and logs.

#include "app/EnEcoute/AppEnEcoute.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Auralin {

enum class AppSuivie : std::uint8_t { spotify, musique, podcasts };

// Menus, the panel and the automatic choice walk the apps in this order; ties fall to the earlier one.
inline constexpr std::array toutesLesApps{AppSuivie::spotify, AppSuivie::musique, AppSuivie::podcasts};

// "spotify", "musique", "podcasts": also the app's identity in lists.
std::string_view valeurBrute(AppSuivie app) noexcept;
// Exact, case-sensitive.
std::optional<AppSuivie> appSuivieDepuisValeurBrute(std::string_view texte) noexcept;

// Its stored key: "com.spotify.client", "com.apple.Music", "com.apple.podcasts".
std::string_view bundle(AppSuivie app) noexcept;
// The app whose stored key is exactly `bundle` (case-sensitive), or none.
std::optional<AppSuivie> appSuivieDe(std::string_view bundle) noexcept;

// Whether an audio process identified by `bundleProcessus` belongs to the app: the app's key itself, or one
// of its own helpers whose key extends it after a full stop ("com.spotify.client.helper"). Exact and
// case-sensitive; an empty identifier belongs to no app.
bool possede(AppSuivie app, std::string_view bundleProcessus) noexcept;

// The same app as the now-playing tracker names it; its Linux identities (players, programs, desktop entries)
// are in the one table of app/EnEcoute (`TableIdentites`).
AppEnEcoute appEnEcoute(AppSuivie app) noexcept;
// And back: every player the tracker names is a followed app.
AppSuivie appSuivie(AppEnEcoute app) noexcept;

} // namespace Auralin
