#pragma once
// Where a press on a room tile stands, from the press to the release.

#include <optional>

namespace Auralin {

struct GesteTuile {
    // repos: no press; appui: pressed and still a tap; sansEffet: moved too far for a tap without being a
    // volume drag, the rest of the press does nothing; volume: a volume drag started from level `depart`.
    struct Phase {
        enum class Cas { repos, appui, sansEffet, volume };
        Cas cas = Cas::repos;
        double depart = 0; // only meaningful for `volume`

        static Phase repos() { return {}; }
        static Phase appui() { return {Cas::appui, 0}; }
        static Phase sansEffet() { return {Cas::sansEffet, 0}; }
        static Phase volume(double depart) { return {Cas::volume, depart}; }

        bool operator==(const Phase& autre) const {
            return cas == autre.cas && (cas != Cas::volume || depart == autre.depart);
        }
    };

    Phase phase;
    // The live level chosen by the running drag; none until a drag sets one.
    std::optional<double> volume;

    bool operator==(const GesteTuile&) const = default;
};

} // namespace Auralin
