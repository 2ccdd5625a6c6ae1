#pragma once
// The panel's own sentences, looked up in the interface language like every text the application shows.

#include "app/Etat/AppSuivie.hpp"
#include "app/Etat/EchecCapture.hpp"
#include "app/Etat/ErreurPiece.hpp"
#include "app/Etat/Piece.hpp"
#include "app/Etat/ReglageTouches.hpp"
#include "app/Etat/StatistiquesPiece.hpp"
#include "app/Panneau/Mentions.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace Auralin::Texte {

// "Open Spotify".
std::string ouvrir(AppSuivie app);
// "Spotify isn’t installed".
std::string nonInstallee(AppSuivie app);
// Where the volume keys acted: the one room's name ("Saved room" without one), else the number of rooms.
std::string destination(const ReglageTouches& reglage);
// "Version 1.0 (3f2c9a1)": the program's version and the build it comes from (the revision the start-up log
// names); none when the build did not know its revision, rather than half a version.
std::optional<std::string> version();
// The same for a given version and build; none when either is empty.
std::optional<std::string> version(std::string_view courte, std::string_view construction);
// What the program takes from the library `nom`: "Auralin finds your speakers with Avahi."
std::string repris(Mentions::Reprise reprise, const std::string& nom);
// Why the capture feeds no sound to the speakers; `source` names the captured source when there is one.
std::string echecCapture(const EchecCapture& echec, const std::optional<std::string>& source);
// What a room in trouble needs the user to know; none for a room that is off, connecting or on. `nom`
// replaces the room's own name in the sentence.
std::optional<std::string> explication(const Piece& piece, const std::optional<std::string>& nom);
// "Volume not changed. " and why.
std::string volumeRefuse(const ErreurPiece& erreur);
// The statistics line, "No packets sent yet" without statistics.
std::string statistiques(const std::optional<StatistiquesPiece>& statistiques);
// The room's state as accessibility clients read it.
std::string etatLu(const Piece& piece);

} // namespace Auralin::Texte
