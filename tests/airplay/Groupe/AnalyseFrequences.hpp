#pragma once
// What a listener hears in the pump's output, measured on its spectrum: how far below a tone everything more
// than 2 % away from it stays, the tone's frequency, and how much of a band-limited signal's energy shows
// above its band (a click or a jump spreads over every frequency).
//
// Spectra are taken over a window of 4-term Blackman-Harris, whose sidelobes stay 92 dB down: a tone's own
// leakage then lies below what is measured. Both channels of a stereo stretch go through one complex
// transform, one as its real part and the other as its imaginary part.

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace AuralinTests {

// The power of each frequency from 0 to half the rate, `pas` Hz apart.
struct Spectre {
    std::vector<double> puissance;
    double pas = 0;

    double frequence(std::size_t raie) const { return static_cast<double>(raie) * pas; }
};

// Spectra of stretches of `taille` frames (a power of two) of interleaved 16-bit stereo at `frequence` Hz.
// The window, the transform's turns and its buffers are made once: the tests' code runs unoptimised.
class AnalyseStereo {
public:
    AnalyseStereo(std::size_t taille, double frequence)
        : taille_(taille), frequence_(frequence), fenetre_(taille), cosinus_(taille / 2), sinus_(taille / 2),
          re_(taille), im_(taille) {
        for (std::size_t i = 0; i < taille; ++i) {
            const double t = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(taille);
            fenetre_[i] =
                0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        }
        for (std::size_t k = 0; k < taille / 2; ++k) {
            cosinus_[k] =
                std::cos(2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(taille));
            sinus_[k] =
                -std::sin(2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(taille));
        }
    }

    // The left and right channels' spectra from frame `debut`.
    std::array<Spectre, 2> spectres(const std::vector<std::int16_t>& son, std::size_t debut) {
        double* re = re_.data();
        double* im = im_.data();
        const std::int16_t* echantillons = son.data() + 2 * debut;
        for (std::size_t i = 0; i < taille_; ++i) {
            re[i] = fenetre_[i] * echantillons[2 * i];
            im[i] = fenetre_[i] * echantillons[2 * i + 1];
        }
        transforme(re, im);
        std::array<Spectre, 2> spectres;
        for (auto& s : spectres) {
            s.puissance.resize(taille_ / 2 + 1);
            s.pas = frequence_ / static_cast<double>(taille_);
        }
        // A real channel's spectrum is its own mirror conjugated: both come apart from each raie and its
        // mirror.
        for (std::size_t k = 0; k <= taille_ / 2; ++k) {
            const std::size_t m = (taille_ - k) % taille_;
            const double gr = (re[k] + re[m]) / 2, gi = (im[k] - im[m]) / 2;
            const double dr = (im[k] + im[m]) / 2, di = (re[m] - re[k]) / 2;
            spectres[0].puissance[k] = gr * gr + gi * gi;
            spectres[1].puissance[k] = dr * dr + di * di;
        }
        return spectres;
    }

private:
    // Radix 2, in place, the real and imaginary parts apart.
    void transforme(double* re, double* im) const {
        const std::size_t n = taille_;
        for (std::size_t i = 1, j = 0; i < n; ++i) {
            std::size_t bit = n >> 1;
            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j) {
                std::swap(re[i], re[j]);
                std::swap(im[i], im[j]);
            }
        }
        for (std::size_t longueur = 2; longueur <= n; longueur <<= 1) {
            const std::size_t demi = longueur / 2;
            const std::size_t pas = n / longueur;
            for (std::size_t k = 0; k < demi; ++k) {
                const double wr = cosinus_[k * pas];
                const double wi = sinus_[k * pas];
                for (std::size_t a = k; a < n; a += longueur) {
                    const std::size_t b = a + demi;
                    const double br = re[b] * wr - im[b] * wi;
                    const double bi = re[b] * wi + im[b] * wr;
                    re[b] = re[a] - br;
                    im[b] = im[a] - bi;
                    re[a] += br;
                    im[a] += bi;
                }
            }
        }
    }

    std::size_t taille_;
    double frequence_;
    std::vector<double> fenetre_;
    std::vector<double> cosinus_;
    std::vector<double> sinus_;
    std::vector<double> re_;
    std::vector<double> im_;
};

struct Ton {
    // Where the tone's power is centred, in Hz.
    double frequence = 0;
    // How far below the tone, in dB, the power more than 2 % away from it stays.
    double reste = 0;
};

// The tone near `attendue` in `spectre`.
inline Ton ton(const Spectre& spectre, double attendue) {
    double dedans = 0;
    double dehors = 0;
    double moment = 0;
    for (std::size_t k = 0; k < spectre.puissance.size(); ++k) {
        const double p = spectre.puissance[k];
        if (std::abs(spectre.frequence(k) - attendue) <= 0.02 * attendue) {
            dedans += p;
            moment += p * spectre.frequence(k);
        } else {
            dehors += p;
        }
    }
    return {moment / dedans, 10 * std::log10(dedans / dehors)};
}

// How far below the whole, in dB, the power above `frequence` stays.
inline double dessousAuDela(const Spectre& spectre, double frequence) {
    double tout = 0;
    double haut = 0;
    for (std::size_t k = 0; k < spectre.puissance.size(); ++k) {
        tout += spectre.puissance[k];
        if (spectre.frequence(k) > frequence) haut += spectre.puissance[k];
    }
    return 10 * std::log10(tout / haut);
}

} // namespace AuralinTests
