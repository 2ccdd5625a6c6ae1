#pragma once
// The panel's own sentences, looked up in the interface language like every text the application shows.

#include "app/Etat/AppSuivie.hpp"
#include "app/Etat/EchecCapture.hpp"
#include "app/Etat/ErreurPiece.hpp"
#include "app/Etat/Piece.hpp"
#include "app/Etat/ReglageTouches.hpp"
#include "app/Etat/StatistiquesPiece.hpp"

#include <optional>
#include <string>

namespace Auralin::Texte {

// "Open Spotify".
std::string ouvrir(AppSuivie app);
// "Spotify isn’t installed".
std::string nonInstallee(AppSuivie app);
// Where the volume keys acted: the one room's name ("Saved room" without one), else the number of rooms.
std::string destination(const ReglageTouches& reglage);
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
