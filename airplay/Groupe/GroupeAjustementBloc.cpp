#include "airplay/Groupe/GroupeAjustementBloc.hpp"

#include "airplay/Groupe/GroupeTamponTempsReel.hpp"

#include <cstring>

namespace AuralinAirPlay {

namespace {

// Where the k-th of `nombre` changes falls among `images` frames: evenly apart, never before the first.
std::int64_t position(std::int64_t k, std::int64_t nombre, std::int64_t images) noexcept {
    return (k + 1) * images / (nombre + 1);
}

// Moves the frames of `source` from `lue` up to `jusqua` to `cible`, and steps both on past them.
void recopie(float*& cible, const float* source, std::int64_t& lue, std::int64_t jusqua,
             std::int64_t canaux) noexcept {
    const auto valeurs = (jusqua - lue) * canaux;
    std::memmove(cible, source + lue * canaux, static_cast<std::size_t>(valeurs) * sizeof(float));
    cible += valeurs;
    lue = jusqua;
}

} // namespace

void etireBloc(float* donnees, std::int64_t images, std::int64_t ajout, std::int64_t canaux) noexcept {
    // Copied forward: the output starts `ajout` frames before the input and each added frame uses up one of
    // them, so that nothing is written over a frame not read yet.
    const float* source = donnees + ajout * canaux;
    float* cible = donnees;
    std::int64_t lue = 0;
    for (std::int64_t k = 0; k < ajout; ++k) {
        recopie(cible, source, lue, position(k, ajout, images), canaux);
        // The frame before is read where the input stands, which the one written now may cover.
        float moyenne[GroupeTamponTempsReel::canauxMax];
        for (std::int64_t c = 0; c < canaux; ++c)
            moyenne[c] = (source[(lue - 1) * canaux + c] + source[lue * canaux + c]) / 2;
        std::memcpy(cible, moyenne, static_cast<std::size_t>(canaux) * sizeof(float));
        cible += canaux;
    }
    recopie(cible, source, lue, images, canaux);
}

void resserreBloc(float* donnees, std::int64_t images, std::int64_t retrait, std::int64_t canaux) noexcept {
    float* cible = donnees;
    std::int64_t lue = 0;
    for (std::int64_t k = 0; k < retrait; ++k) {
        recopie(cible, donnees, lue, position(k, retrait, images), canaux);
        ++lue;
    }
    recopie(cible, donnees, lue, images, canaux);
}

} // namespace AuralinAirPlay
