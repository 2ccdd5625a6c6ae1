#pragma once
// A tone per channel read by the pump's resampler at a fixed ratio, beside the ideal signal: each tone taken
// at the very points read, computed in double. Input and output are floats, as on the audio path, and the
// blocks are the pump's (352 frames of the timeline, 383 at 48 kHz). The ideal starts on the stream's first
// frame: the resampler adds no delay, and a delay of its own would show as an error as large as the tone at
// high frequencies.

#include "airplay/Groupe/GroupeReechantillonneur.hpp"
#include "airplay/Groupe/GroupeTamponTempsReel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace AuralinTests {

struct TonReechantillonne {
    static constexpr double amplitude = 0.5;

    std::int64_t canaux = 0;
    // Interleaved, the first two blocks left out: the resampler reads silence before the stream's first
    // frame, and the tone starts at once.
    std::vector<float> sortie;
    std::vector<double> ideal;

    // In dB, the ideal's power over that of the output's difference from it, on channel `canal`.
    double sinad(std::int64_t canal) const {
        double signal = 0;
        double erreur = 0;
        for (auto i = static_cast<std::size_t>(canal); i < sortie.size();
             i += static_cast<std::size_t>(canaux)) {
            signal += ideal[i] * ideal[i];
            erreur += (sortie[i] - ideal[i]) * (sortie[i] - ideal[i]);
        }
        return 10 * std::log10(signal / erreur);
    }

    // In dB, how far the output's level may stand from the tone's at any point read: its largest difference
    // from the ideal, over the tone's amplitude.
    double ecartDeNiveau(std::int64_t canal) const {
        double pire = 0;
        for (auto i = static_cast<std::size_t>(canal); i < sortie.size();
             i += static_cast<std::size_t>(canaux))
            pire = std::max(pire, std::abs(sortie[i] - ideal[i]));
        return 20 * std::log10(1 + pire / amplitude);
    }
};

// `images` frames read at `ecart` (the input read that much faster) from a stream of `frequence` Hz holding
// the tone `tons[c]` (Hz) on channel c.
inline TonReechantillonne reechantillonneTon(double frequence, const std::vector<double>& tons, double ecart,
                                             std::int64_t images) {
    const auto canaux = static_cast<std::int64_t>(tons.size());
    const auto tailleBloc = static_cast<std::int64_t>(std::llround(frequence * 352 / 44100));
    const auto omis = 2 * tailleBloc;
    const auto valeur = [&](std::int64_t c, double point) {
        return TonReechantillonne::amplitude *
               std::sin(2 * std::numbers::pi * tons[static_cast<std::size_t>(c)] * point / frequence);
    };

    AuralinAirPlay::GroupeTamponTempsReel tampon;
    tampon.prepare(canaux);
    const auto entree = static_cast<std::int64_t>(std::ceil(static_cast<double>(omis + images + tailleBloc) *
                                                            (1 + std::abs(ecart)))) +
                        2 * AuralinAirPlay::GroupeFiltreInterpolation::demiLargeur;
    std::vector<float> flux(static_cast<std::size_t>(entree * canaux));
    for (std::int64_t i = 0; i < entree; ++i)
        for (std::int64_t c = 0; c < canaux; ++c)
            flux[static_cast<std::size_t>(i * canaux + c)] =
                static_cast<float>(valeur(c, static_cast<double>(i)));
    tampon.ecrit(flux.data(), entree);

    TonReechantillonne ton;
    ton.canaux = canaux;
    AuralinAirPlay::GroupeReechantillonneur reechantillonneur(canaux, tailleBloc);
    for (std::int64_t faites = 0; faites < omis + images;) {
        const auto n = std::min(tailleBloc, omis + images - faites);
        const auto bloc = reechantillonneur.produis(tampon, n, ecart);
        for (std::int64_t k = 0; k < n; ++k) {
            if (faites + k < omis) continue;
            const auto point = static_cast<double>(faites + k) * (1 + ecart);
            for (std::int64_t c = 0; c < canaux; ++c) {
                ton.sortie.push_back(bloc.donnees[k * canaux + c]);
                ton.ideal.push_back(valeur(c, point));
            }
        }
        faites += n;
    }
    return ton;
}

} // namespace AuralinTests
