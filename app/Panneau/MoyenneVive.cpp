/*
 * Reduces a small premultiplied RGBA image to a single colour. Pixels that are too transparent are
 * dropped, the others get their own colour back by undoing the premultiplication, and they are
 * then ranked by vividness. The front of that ranking is averaged channel by channel, or the whole
 * of it when even its first entry is too dull.
 */
#include "app/Panneau/MoyenneVive.hpp"

#include <algorithm>
#include <vector>

namespace Auralin {

namespace {

struct Echantillon {
    double rouge;
    double vert;
    double bleu;
    double vivacite; // the HSV saturation times the value: max − min
};

// Below this, the most vivid pixel is no colour to speak of: every pixel counts.
constexpr double vivaciteMinimale = 0.15;

} // namespace

std::optional<Couleur> moyenneVive(std::span<const std::uint8_t, cotePixelsTeinte * cotePixelsTeinte * 4> pixels) {
    std::vector<Echantillon> echantillons;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const double a = pixels[i + 3] / 255.0;
        // Alpha 127 (0.498) is dropped and 128 (0.502) kept; this also keeps zero out of the
        // divisions by `a` below.
        if (a <= 0.5)
            continue;
        const double r = pixels[i] / 255.0 / a;
        const double v = pixels[i + 1] / 255.0 / a;
        const double b = pixels[i + 2] / 255.0 / a;
        const double max = std::max({r, v, b});
        const double min = std::min({r, v, b});
        // The guard avoids 0 / 0 on a black pixel, which counts as not vivid.
        const double vivacite = max > 0 ? max * ((max - min) / max) : 0;
        echantillons.push_back({r, v, b, vivacite});
    }
    // Both `front()` and the divisions by `retenus` need at least one sample.
    if (echantillons.empty())
        return std::nullopt;
    // Stable, so that equally vivid pixels stay in image order and the same image gives the same
    // cut.
    std::stable_sort(echantillons.begin(), echantillons.end(),
                     [](const Echantillon& a, const Echantillon& b) { return a.vivacite > b.vivacite; });
    std::size_t retenus = echantillons.size();
    // With all 256 pixels kept, 256 / 8 = 32 are averaged; with 5, the floor of 8 gives 8 / 8 = 1.
    if (echantillons.front().vivacite >= vivaciteMinimale)
        retenus = std::min(retenus, std::max<std::size_t>(retenus, 8) / 8); // the most vivid eighth, at least one
    Couleur moyenne;
    for (std::size_t i = 0; i < retenus; ++i) {
        moyenne.rouge += echantillons[i].rouge;
        moyenne.vert += echantillons[i].vert;
        moyenne.bleu += echantillons[i].bleu;
    }
    moyenne.rouge /= retenus;
    moyenne.vert /= retenus;
    moyenne.bleu /= retenus;
    return moyenne;
}

} // namespace Auralin
