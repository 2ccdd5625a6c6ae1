/*
 * Maps a volume level to a speaker symbol, a wave count and a bar width, without any state; a
 * level that is not a number counts as zero.
 */
#include "app/Panneau/SymboleHautParleur.hpp"

#include <algorithm>
#include <cmath>

namespace Auralin {

SymboleHautParleur symboleHautParleur(double niveau, bool muet) noexcept {
    if (muet) return SymboleHautParleur::muet;
    if (!(niveau > 0)) return SymboleHautParleur::sansOnde;
    if (niveau < 1.0 / 3) return SymboleHautParleur::uneOnde;
    if (niveau < 2.0 / 3) return SymboleHautParleur::deuxOndes;
    return SymboleHautParleur::troisOndes;
}

int ondes(SymboleHautParleur symbole) noexcept {
    switch (symbole) {
    case SymboleHautParleur::muet:
    case SymboleHautParleur::sansOnde: return 0;
    case SymboleHautParleur::uneOnde: return 1;
    case SymboleHautParleur::deuxOndes: return 2;
    case SymboleHautParleur::troisOndes: return 3;
    }
    return 0;
}

double largeurRemplie(double niveau, double largeur, double echelle) noexcept {
    const double brute = niveau > 0 ? std::min(niveau, 1.0) * largeur : 0.0;
    if (!(echelle > 0)) return brute;
    // Rounding happens in device pixels, then goes back to the bar's units: half of a 101-wide bar
    // is 50.5, kept at scale 2 (101 pixels) but 51 at scale 1.
    return std::round(brute * echelle) / echelle;
}

} // namespace Auralin
