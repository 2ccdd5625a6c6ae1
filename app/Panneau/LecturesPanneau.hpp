#pragma once
// What the panel column reads of the application state, as plain values: the state is read once per change,
// and the column's view model is made from these.

#include "app/Etat/AutorisationReseauLocal.hpp"
#include "app/Etat/EtatCapture.hpp"
#include "app/Etat/Piece.hpp"
#include "app/Etat/StatistiquesPiece.hpp"
#include "app/Panneau/EnTete.hpp"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Auralin {

struct LecturesPanneau {
    EnTete enTete = EnTete::rienNeJoue();
    // In display order.
    std::vector<Piece> pieces;
    // The sentence of the last failed transport command.
    std::optional<std::string> erreurLecture;
    EtatCapture capture = EtatCapture::aucune();
    // The captured source's display name.
    std::optional<std::string> source;
    std::unordered_map<AuralinAirPlay::IdentifiantEnceinte, StatistiquesPiece> statistiques;
    AutorisationReseauLocal reseauLocal = AutorisationReseauLocal::accordee;
    // The receivers seen that announce AirPlay 1 only, which are not listed.
    std::vector<std::string> recepteursAirPlay1Seul;
};

} // namespace Auralin
