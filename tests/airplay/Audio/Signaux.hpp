#pragma once
// Test signals and the measures the audio tests take on them.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace AuralinAirPlay::Signaux {

// `images` interleaved frames of a sine, the same on every channel.
inline std::vector<float> sinus(double frequence, double taux, int canaux, std::int64_t images, float amplitude = 0.5F) {
    std::vector<float> signal;
    signal.reserve(static_cast<std::size_t>(images * canaux));
    for (std::int64_t i = 0; i < images; ++i) {
        const auto valeur = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequence * static_cast<double>(i) / taux));
        for (int c = 0; c < canaux; ++c) signal.push_back(valeur);
    }
    return signal;
}

// A non-periodic signal that uses many sample values: a sweep with a second, unrelated tone on the right.
inline std::vector<std::int16_t> balayageStereo(std::int64_t images) {
    std::vector<std::int16_t> signal;
    signal.reserve(static_cast<std::size_t>(2 * images));
    for (std::int64_t i = 0; i < images; ++i) {
        const double t = static_cast<double>(i) / 44100;
        signal.push_back(static_cast<std::int16_t>(20000 * std::sin(2 * std::numbers::pi * (200 + 2000 * t) * t)));
        signal.push_back(static_cast<std::int16_t>(12000 * std::sin(2 * std::numbers::pi * 3137 * t) + (i * 7919) % 301));
    }
    return signal;
}

// The frequency of a sine on one channel of interleaved stereo samples, from its zero crossings.
inline double frequenceParPassagesAZero(std::span<const std::int16_t> stereo, int canal, double taux) {
    std::int64_t passages = 0;
    const std::size_t images = stereo.size() / 2;
    for (std::size_t i = 1; i < images; ++i) {
        const bool avant = stereo[2 * (i - 1) + static_cast<std::size_t>(canal)] >= 0;
        const bool apres = stereo[2 * i + static_cast<std::size_t>(canal)] >= 0;
        if (avant != apres) ++passages;
    }
    return static_cast<double>(passages) / 2 / (static_cast<double>(images) / taux);
}

} // namespace AuralinAirPlay::Signaux
