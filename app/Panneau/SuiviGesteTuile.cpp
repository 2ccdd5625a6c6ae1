/*
 * Turns the movements of one press into either a tap or a live volume drag. change() takes the
 * phase from repos to appui, then once to volume or sansEffet, where it stays until fin() or
 * annule() puts a fresh gesture in place. clicEnCours_ runs beside the phase and is what fin()
 * reports.
 */
#include "app/Panneau/SuiviGesteTuile.hpp"

#include <cmath>

namespace Auralin {

std::optional<double> SuiviGesteTuile::change(double dx, double dy, EtatTuile etat,
                                              std::optional<double> volumePiece) {
    using Cas = GesteTuile::Phase::Cas;
    if (etat == EtatTuile::nonPriseEnCharge)
        return std::nullopt;
    const double depart = volumePiece.value_or(0);
    switch (geste_.phase.cas) {
    case Cas::repos:
        geste_.phase = GesteTuile::Phase::appui();
        [[fallthrough]];
    case Cas::appui: {
        const double distance = std::hypot(dx, dy);
        // A distance that is not a number counts as no movement: the press stays a tap.
        if (!(distance >= seuilTape)) {
            clicEnCours_ = true;
            return std::nullopt;
        }
        if (etat == EtatTuile::allumee && std::abs(dy) <= std::abs(dx)) {
            // The starting level is frozen here: dx is the whole translation, so adding it to a
            // volumePiece that already follows the drag would count the movement twice. From 0.5,
            // a dx of 79 gives 0.75.
            geste_.phase = GesteTuile::Phase::volume(depart);
            return volumeDepuis(depart, dx);
        }
        geste_.phase = GesteTuile::Phase::sansEffet();
        clicEnCours_ = false;
        return std::nullopt;
    }
    case Cas::sansEffet:
        clicEnCours_ = false;
        return std::nullopt;
    case Cas::volume:
        return volumeDepuis(geste_.phase.depart, dx);
    }
    return std::nullopt;
}

double SuiviGesteTuile::volumeDepuis(double depart, double dx) {
    double niveau = depart + dx / courseVolume;
    if (niveau <= 0)
        niveau = 0;
    else if (niveau > 1)
        niveau = 1;
    geste_.volume = niveau;
    clicEnCours_ = false;
    return niveau;
}

bool SuiviGesteTuile::fin() {
    // Copied first because the next line clears it.
    const bool tape = clicEnCours_;
    clicEnCours_ = false;
    geste_ = GesteTuile{};
    return tape;
}

void SuiviGesteTuile::annule() { geste_ = GesteTuile{}; }

} // namespace Auralin
