#pragma once
// A room of the state as its tile shows it, with its texts looked up in the interface language.

#include "app/Etat/Piece.hpp"
#include "app/Etat/StatistiquesPiece.hpp"
#include "app/Panneau/ModeleTuile.hpp"

#include <optional>

namespace Auralin {

// `statistiques` are read only when `montreStatistiques`.
DonneesTuile donneesTuile(const Piece& piece, const std::optional<StatistiquesPiece>& statistiques,
                          bool montreStatistiques);
TextesTuile textesTuile();

} // namespace Auralin
