/*
 * Moves a cursor through a message, with every read or skip here checked by verifie before the
 * position changes.
 */
#include "airplay/Commun/LecteurOctets.hpp"

namespace AuralinAirPlay {

// With 10 bytes and the position at 8, asking for 4 throws, as 2 remain; a negative count throws
// too.
void LecteurOctets::verifie(std::ptrdiff_t n) const {
    if (n >= 0 && static_cast<std::size_t>(n) <= restant()) return;
    throw ErreurAirPlay::messageIllisible("message trop court : " + std::to_string(n) +
                                          " octets attendus à la position " + std::to_string(position_) + ", " +
                                          std::to_string(restant()) + " restants");
}

Octets LecteurOctets::litOctets(std::ptrdiff_t n) {
    verifie(n);
    const auto debut = donnee_.begin() + static_cast<std::ptrdiff_t>(position_);
    Octets morceau(debut, debut + n);
    position_ += static_cast<std::size_t>(n);
    return morceau;
}

// At the end of the message this gives an empty buffer, not an error.
Octets LecteurOctets::litReste() { return litOctets(static_cast<std::ptrdiff_t>(restant())); }

void LecteurOctets::saute(std::ptrdiff_t n) {
    verifie(n);
    position_ += static_cast<std::size_t>(n);
}

} // namespace AuralinAirPlay
