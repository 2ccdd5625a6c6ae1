/*
 * Switches session settings between the library's form and the reference sender's, one point at a
 * time. A table indexed by the point gives the boolean member and its reference value, while
 * `trames` and `progress`, which are not booleans, have their own branches in `estCommeTemoin` and
 * `prends`. Both factories start from the defaults, apply `prends` to a set of points, then set
 * `regleSansOrigine`, which no table row covers.
 */
#include "airplay/Raop/RaopReglages.hpp"

#include <array>

namespace AuralinAirPlay {

namespace {

// The truth-valued switch of a point and its reference value; none for `trames` and `progress`.
struct Interrupteur {
    bool RaopReglages::*champ;
    bool temoin;
};

// The rows must follow the order of the RaopEcartTemoin enumerators, whose numeric value is the
// index; a row out of place would switch another point's field.
constexpr std::array<Interrupteur, 15> interrupteurs{{
    {&RaopReglages::authSetupEnHTTP, true},
    {&RaopReglages::optionsAvantAnnounce, false},
    {&RaopReglages::sdpLigneVide, false},
    {&RaopReglages::transportInterleaved, true},
    {&RaopReglages::volumeAvantRecord, true},
    {&RaopReglages::amorce, false},
    {&RaopReglages::synchroAvantRecord, true},
    {nullptr, false}, // progress
    {&RaopReglages::dmap, true},
    {&RaopReglages::feedback, true},
    {&RaopReglages::recordNu, true},
    {&RaopReglages::flushApresRecord, true},
    {&RaopReglages::marqueur, true},
    {nullptr, false}, // trames
    {&RaopReglages::tempsCommeTemoin, true},
}};

const Interrupteur& interrupteur(RaopEcartTemoin point) { return interrupteurs[static_cast<std::size_t>(point)]; }

} // namespace

RaopReglages RaopReglages::commeTemoin(const std::set<RaopEcartTemoin>& sauf) {
    RaopReglages reglages;
    for (const auto point : tousLesEcartsTemoin)
        if (!sauf.contains(point)) reglages.prends(point, true);
    reglages.regleSansOrigine = true;
    return reglages;
}

RaopReglages RaopReglages::nousAvecTemoin(const std::set<RaopEcartTemoin>& points) {
    RaopReglages reglages;
    for (const auto point : points) reglages.prends(point, true);
    reglages.regleSansOrigine = points.contains(RaopEcartTemoin::volume);
    return reglages;
}

bool RaopReglages::estCommeTemoin(RaopEcartTemoin point) const noexcept {
    switch (point) {
    case RaopEcartTemoin::trames:
        return trames == RaopTrames::brutes;
    case RaopEcartTemoin::progress:
        return progression == RaopProgression::duree;
    default:
        // The two points with a null member pointer must be handled by the cases above, since this
        // line dereferences it.
        return this->*interrupteur(point).champ == interrupteur(point).temoin;
    }
}

void RaopReglages::prends(RaopEcartTemoin point, bool duTemoin) noexcept {
    switch (point) {
    case RaopEcartTemoin::trames:
        trames = duTemoin ? RaopTrames::brutes : RaopTrames::compressees;
        return;
    case RaopEcartTemoin::progress:
        progression = duTemoin ? RaopProgression::duree : RaopProgression::fluxApres;
        return;
    default:
        // The equality picks the reference value or its opposite. For a point whose reference
        // value is false, duTemoin true stores false and duTemoin false stores true.
        this->*interrupteur(point).champ = duTemoin == interrupteur(point).temoin;
    }
}

} // namespace AuralinAirPlay
