#pragma once
// One second of interleaved stereo float audio, a sweep on the left and a tone on the right, so that ALAC has
// real work to do, at 48 kHz: the audio-work benchmark and the engine's feed the same signal.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

inline const std::vector<float>& signalBalaye() {
    static const std::vector<float> signal = [] {
        constexpr double frequence = 48000;
        std::vector<float> s;
        for (std::int64_t i = 0; i < static_cast<std::int64_t>(frequence); ++i) {
            const double t = static_cast<double>(i) / frequence;
            s.push_back(static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * (200 + 4000 * t) * t)));
            s.push_back(static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 3137 * t)));
        }
        return s;
    }();
    return signal;
}
