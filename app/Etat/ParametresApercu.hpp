#pragma once
// Everything a preview state shows, given whole: the rooms, the followed app and what it plays, the
// settings, the permissions, the statistics, the capture and the volume-key problem.

#include "app/EnEcoute/EtatEnEcoute.hpp"
#include "app/Etat/AppSuivie.hpp"
#include "app/Etat/EtatAutorisations.hpp"
#include "app/Etat/EtatCapture.hpp"
#include "app/Etat/EtatOuverture.hpp"
#include "app/Etat/ModeSource.hpp"
#include "app/Etat/Piece.hpp"
#include "app/Etat/ProblemeTouches.hpp"
#include "app/Etat/StatistiquesPiece.hpp"

#include <optional>
#include <unordered_map>
#include <vector>

namespace Auralin {

struct ParametresApercu {
    // Shown in this order.
    std::vector<Piece> pieces;
    // The followed app; none: no source.
    std::optional<AppSuivie> app;
    bool lecture = false;
    ModeSource modeSource = ModeSource::automatique();
    bool reprise = false;
    bool touches = false;
    EtatOuverture ouverture = EtatOuverture::inactive();
    // None: made from `app` and `lecture` (a sample track, nothing for Podcasts).
    std::optional<EtatEnEcoute> enEcoute;
    // None: local network and capture granted, no control to ask, Accessibility not granted.
    std::optional<EtatAutorisations> autorisations;
    std::unordered_map<AuralinAirPlay::IdentifiantEnceinte, StatistiquesPiece> statistiques;
    // None: the live capture state.
    std::optional<EtatCapture> capture;
    // The followed app plays on another device.
    bool ailleurs = false;
    std::optional<ProblemeTouches> problemeTouches;
};

} // namespace Auralin
