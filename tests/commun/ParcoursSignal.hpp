#pragma once
// How a capture (interleaved stereo floats) follows a signal written by `ecrisSignal`, whose frames are never
// silent and whose every stretch says where in the file it was taken: from the first place it is found, frame
// for frame, with each break in between. A break is a run of silent frames, a jump in the signal, or both:
// silence inserted (zeros, no jump), a stretch played as silence (as many zeros as the jump), frames missing
// (a jump forward without zeros) or played again (a jump back).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace AuralinTests {

struct Rupture {
    std::size_t image = 0; // the capture's frame where it starts
    std::size_t zeros = 0; // silent frames in the capture there
    std::int64_t saut = 0; // frames of the signal missing (> 0) or repeated (< 0) across it
};

struct ParcoursSignal {
    std::optional<std::size_t> debut; // the capture's frame where the signal is first found
    std::size_t egales = 0;           // frames equal to the signal at their place
    std::size_t etrangeres = 0;       // non-silent frames found nowhere in the signal
    std::vector<Rupture> ruptures;    // in the capture's order; silence at the very end is no break

    std::int64_t manquantes() const {
        std::int64_t total = 0;
        for (const auto& rupture : ruptures)
            if (rupture.zeros == 0 && rupture.saut > 0) total += rupture.saut;
        return total;
    }
};

namespace ParcoursSignalDetail {

constexpr std::size_t imagesCle = 32;

inline bool egale(const std::vector<std::int16_t>& signal, std::size_t place, const std::vector<float>& capture,
                  std::size_t image) {
    return 2 * place + 1 < signal.size() && capture[2 * image] * 32768.0f == signal[2 * place] &&
           capture[2 * image + 1] * 32768.0f == signal[2 * place + 1];
}

inline bool silencieuse(const std::vector<float>& capture, std::size_t image) {
    return capture[2 * image] == 0 && capture[2 * image + 1] == 0;
}

// The signal's frame where the capture's `imagesCle` frames from `image` stand; none when they are not there.
inline std::optional<std::size_t> place(const std::vector<std::int16_t>& signal, const std::vector<float>& capture,
                                        std::size_t image) {
    if (image + imagesCle > capture.size() / 2) return std::nullopt;
    for (std::size_t p = 0; p + imagesCle <= signal.size() / 2; ++p) {
        std::size_t k = 0;
        while (k < imagesCle && egale(signal, p + k, capture, image + k))
            ++k;
        if (k == imagesCle) return p;
    }
    return std::nullopt;
}

} // namespace ParcoursSignalDetail

inline ParcoursSignal parcours(const std::vector<std::int16_t>& signal, const std::vector<float>& capture,
                               std::size_t depuis = 0) {
    using namespace ParcoursSignalDetail;
    ParcoursSignal resultat;
    const std::size_t images = capture.size() / 2;
    std::size_t i = depuis;
    std::optional<std::size_t> attendue;
    while (i < images) {
        if (attendue && egale(signal, *attendue, capture, i)) {
            ++resultat.egales;
            ++i;
            ++*attendue;
            continue;
        }
        std::size_t j = i;
        while (j < images && silencieuse(capture, j))
            ++j;
        if (j == images) break;
        const auto trouvee = place(signal, capture, j);
        if (!trouvee) {
            // Nothing can be followed before the signal is found.
            if (attendue) ++resultat.etrangeres;
            i = j + 1;
            continue;
        }
        if (attendue)
            resultat.ruptures.push_back(
                {i, j - i, static_cast<std::int64_t>(*trouvee) - static_cast<std::int64_t>(*attendue)});
        else
            resultat.debut = j;
        attendue = trouvee;
        i = j;
    }
    return resultat;
}

} // namespace AuralinTests
