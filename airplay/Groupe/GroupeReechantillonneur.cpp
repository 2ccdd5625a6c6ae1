/*
 * Turns input frames from the ring into blocks at a slightly variable pace, so the pump can follow
 * its source. A window holds the frames read so far, and a fixed-point position in it marks where
 * the next output frame is taken. Each block first gets an end position from the requested
 * deviation, which decides how much input it needs and whether frames are copied or interpolated.
 * Callers ask how many frames are possible, then produce at most that many with the same
 * deviation.
 */
#include "airplay/Groupe/GroupeReechantillonneur.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace AuralinAirPlay {

namespace {

constexpr std::int64_t demi = GroupeFiltreInterpolation::demiLargeur;
// One frame in 32.32 fixed point: the high bits of a position index a frame in the window, the low
// 32 bits are the phase within it.
constexpr std::int64_t uneImage = std::int64_t{1} << 32;
constexpr double enPoint = 4294967296.0; // 2^32

} // namespace

// The window fits the history kept behind the point, one block at the largest deviation and the
// frames interpolation reads ahead.
GroupeReechantillonneur::GroupeReechantillonneur(std::int64_t canaux, std::int64_t tailleBloc)
    : canaux_(canaux),
      fenetre_(static_cast<std::size_t>(
          (static_cast<std::int64_t>(std::ceil(static_cast<double>(tailleBloc) * (1 + ecartLimite))) +
           2 * demi + 8) *
          canaux)),
      sortie_(static_cast<std::size_t>(tailleBloc * canaux)) {
    vide();
}

std::int64_t GroupeReechantillonneur::fin(std::int64_t images, double ecart) const noexcept {
    const auto plein = position_ + images * uneImage;
    if (ecart != 0) {
        const double borne = std::clamp(ecart, -ecartLimite, ecartLimite);
        return plein + std::llround(static_cast<double>(images) * borne * enPoint);
    }
    const std::int64_t phase = static_cast<std::uint32_t>(position_);
    if (phase == 0) return plein;
    // With no deviation asked, the phase glides to the nearest whole frame so that plain copying
    // can resume: 0.75 moves on by 0.25, 0.25 moves back by 0.25, spread over several blocks if
    // the step limit requires it.
    const auto versLaPlusProche = phase >= uneImage / 2 ? uneImage - phase : -phase;
    const std::int64_t pasMax = std::llround(static_cast<double>(images) * ecartAlignement * enPoint);
    return plein + std::clamp(versLaPlusProche, -pasMax, pasMax);
}

bool GroupeReechantillonneur::copie(std::int64_t images, std::int64_t fin) const noexcept {
    return aligne() && fin - position_ == images * uneImage;
}

std::int64_t GroupeReechantillonneur::requises(std::int64_t images, std::int64_t fin) const noexcept {
    // Copied frames need nothing beyond themselves; the interpolation reaches `demi` frames past the point.
    if (copie(images, fin)) return (position_ >> 32) + images;
    return (fin >> 32) + demi + 1;
}

std::int64_t GroupeReechantillonneur::imagesPossibles(std::int64_t images, std::int64_t disponibles,
                                                      double ecart) const noexcept {
    const auto suffit = [&](std::int64_t n) { return requises(n, fin(n, ecart)) <= tenues_ + disponibles; };
    if (suffit(images)) return images;
    // The input falls short of a whole block: the most it gives, found by halves (the need grows with n).
    std::int64_t assez = 0;
    // `trop` is already known to fall short and `assez` starts at an untested 0, so 0 means not
    // even one frame can be made.
    std::int64_t trop = images;
    while (trop - assez > 1) {
        const auto milieu = (assez + trop) / 2;
        if (suffit(milieu))
            assez = milieu;
        else
            trop = milieu;
    }
    return assez;
}

// The returned samples lie in the window or in `sortie_`, so they hold only until the next call.
GroupeReechantillonneur::Bloc GroupeReechantillonneur::produis(GroupeTamponTempsReel& tampon,
                                                               std::int64_t images, double ecart) noexcept {
    oublieLesPassees();
    const auto arrivee = fin(images, ecart);
    Bloc bloc;
    if (const auto manquantes = requises(images, arrivee) - tenues_; manquantes > 0) {
        bloc.lues = tampon.lis(fenetre_.data() + tenues_ * canaux_, manquantes);
        tenues_ += bloc.lues;
    }
    const auto depart = position_;
    if (copie(images, arrivee)) {
        bloc.donnees = fenetre_.data() + (depart >> 32) * canaux_;
    } else {
        filtre_.interpole(fenetre_.data(), depart, arrivee - depart, images, canaux_, sortie_.data());
        bloc.donnees = sortie_.data();
    }
    // Whole frames crossed, not the exact advance: from 15.9 to 368.1 gives 353 for 352 produced.
    bloc.consommees = (arrivee >> 32) - (depart >> 32);
    position_ = arrivee;
    return bloc;
}

// Keeps the `demi - 1` frames before the point for interpolation; shifting by whole frames leaves
// the phase intact.
void GroupeReechantillonneur::oublieLesPassees() noexcept {
    const auto passees = (position_ >> 32) - (demi - 1);
    if (passees <= 0) return;
    std::memmove(fenetre_.data(), fenetre_.data() + passees * canaux_,
                 static_cast<std::size_t>((tenues_ - passees) * canaux_) * sizeof(float));
    tenues_ -= passees;
    position_ -= passees * uneImage;
}

std::int64_t GroupeReechantillonneur::vide() noexcept {
    // Counted before the reset below wipes it, so the caller can move these frames from read to
    // skipped.
    const auto abandonnees = enReserve();
    // Before the stream, silence: what the interpolation reaches back to when a following starts at once.
    tenues_ = demi - 1;
    std::fill_n(fenetre_.begin(), tenues_ * canaux_, 0.0F);
    position_ = tenues_ * uneImage;
    return abandonnees;
}

} // namespace AuralinAirPlay
