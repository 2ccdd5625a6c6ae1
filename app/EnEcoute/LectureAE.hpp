#pragma once
// One property to read from a player: where it lives, its code, and the kind of value expected.

#include <cstdint>

namespace Auralin {

enum class GenreValeurAE : std::uint8_t { texte, enumeration, donnees };

struct LectureAE {
    struct Chemin {
        enum class Objet : std::uint8_t {
            application,      // the player itself
            morceauCourant,   // its current track
            premierePochette, // the first artwork of its current track
        };
        Objet objet;
        // The property's four-character code (`codeQuatre`).
        std::uint32_t code;

        friend bool operator==(const Chemin&, const Chemin&) = default;
    };

    Chemin chemin;
    GenreValeurAE genre;

    friend bool operator==(const LectureAE&, const LectureAE&) = default;
};

} // namespace Auralin
