/*
 * Removes colons, then upper-cases what is left, without checking that the text is an id at all.
 */
#include "airplay/Decouverte/DecouverteCle.hpp"

#include "plateforme/ComparaisonTextes.hpp"

namespace AuralinAirPlay::DecouverteCle {

std::string normalise(std::string_view id) {
    std::string sansDeuxPoints(id);
    std::erase(sansDeuxPoints, ':');
    return AuralinPlateforme::enMajuscules(sansDeuxPoints);
}

} // namespace AuralinAirPlay::DecouverteCle
