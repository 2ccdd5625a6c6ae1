#pragma once
// Real signals for the pump's input, at 44.1 kHz stereo, each frame a function of its index alone, so that a
// test writes them run by run and compares what came out with what went in without keeping either:
// - tones: 1 kHz on the left, 5 kHz on the right;
// - a sweep and noise: on the left a sweep from 100 Hz up to 8 kHz and back in 4 s, its phase continuous
//   (whole turns over each period, so that nothing jumps where it starts again), and on the right white noise
//   low-passed below 7 kHz (a 1 s loop filtered circularly, so that its loop has no seam). Nothing of either
//   lies above 10 kHz: whatever shows there in the output was made by the pump.
// Levels at half the full scale.

#include "airplay/Groupe/GroupeTamponTempsReel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace AuralinTests {

class SignalEssai {
public:
    enum class Genre { tons, balayageEtBruit };
    static constexpr double frequence = 44100;
    static constexpr double tonGauche = 1000;
    static constexpr double tonDroite = 5000;

    explicit SignalEssai(Genre genre) : genre_(genre) {
        if (genre_ == Genre::balayageEtBruit) bruit_ = bruitFiltre();
    }

    // Channel 0 or 1 of frame `i`.
    float echantillon(std::int64_t i, int canal) const {
        if (genre_ == Genre::tons) {
            // Both tones come back every 441 frames; the remainder keeps the sine's argument small and exact.
            const auto phase = static_cast<double>(i % 441) / frequence;
            return static_cast<float>(
                0.5 * std::sin(2 * std::numbers::pi * (canal == 0 ? tonGauche : tonDroite) * phase));
        }
        if (canal == 1) return bruit_[static_cast<std::size_t>(i % static_cast<std::int64_t>(bruit_.size()))];
        return static_cast<float>(0.5 * std::sin(phaseBalayage(i)));
    }

    // As the PCM blocks carry it.
    std::int16_t en16Bits(std::int64_t i, int canal) const {
        const float mis = echantillon(i, canal) * 32768.0F;
        return static_cast<std::int16_t>(std::clamp(std::lrintf(mis), -32768L, 32767L));
    }

    // Writes the next `images` frames.
    void ecris(AuralinAirPlay::GroupeTamponTempsReel& tampon, std::int64_t images) {
        std::vector<float> run(static_cast<std::size_t>(2 * images));
        for (std::int64_t k = 0; k < images; ++k)
            for (int c = 0; c < 2; ++c)
                run[static_cast<std::size_t>(2 * k + c)] = echantillon(ecrites_ + k, c);
        tampon.ecrit(run.data(), images);
        ecrites_ += images;
    }

private:
    static constexpr double periodeBalayage = 4 * frequence;
    static constexpr double bas = 100;
    static constexpr double haut = 8000;

    static double phaseBalayage(std::int64_t i) {
        const double t = std::fmod(static_cast<double>(i), periodeBalayage) / frequence;
        const double demi = periodeBalayage / frequence / 2;
        const double pente = (haut - bas) / demi; // Hz per second
        if (t <= demi) return 2 * std::numbers::pi * (bas * t + pente * t * t / 2);
        const double u = t - demi;
        return 2 * std::numbers::pi * ((bas + haut) / 2 * demi + haut * u - pente * u * u / 2);
    }

    static std::vector<float> bruitFiltre() {
        constexpr std::size_t taille = 44100;
        constexpr int prises = 127;
        constexpr double coupure = 7000 / frequence;
        std::mt19937 generateur(56);
        std::uniform_real_distribution<double> tirage(-1, 1);
        std::vector<double> blanc(taille);
        for (auto& v : blanc)
            v = tirage(generateur);
        // A windowed sinc (Blackman): below 7 kHz, more than 70 dB down from about 9 kHz.
        std::vector<double> filtre(prises);
        for (int k = 0; k < prises; ++k) {
            const double m = k - (prises - 1) / 2.0;
            const double sinc =
                m == 0 ? 2 * coupure : std::sin(2 * std::numbers::pi * coupure * m) / (std::numbers::pi * m);
            const double x = 2 * std::numbers::pi * k / (prises - 1);
            filtre[static_cast<std::size_t>(k)] = sinc * (0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x));
        }
        std::vector<float> bruit(taille);
        for (std::size_t i = 0; i < taille; ++i) {
            double somme = 0;
            for (int k = 0; k < prises; ++k)
                somme += filtre[static_cast<std::size_t>(k)] *
                         blanc[(i + taille - static_cast<std::size_t>(k)) % taille];
            bruit[i] = static_cast<float>(0.5 * somme);
        }
        return bruit;
    }

    Genre genre_;
    std::vector<float> bruit_;
    std::int64_t ecrites_ = 0;
};

} // namespace AuralinTests
