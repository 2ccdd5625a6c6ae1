/*
 * Writes a duration as a number without its unit, in milliseconds or in whole microseconds.
 */
#include "app/Etat/TexteDuree.hpp"

#include "fondation/Nombres.hpp"

#include <chrono>
#include <cmath>

namespace Auralin {

std::string texteMillisecondes(Duree duree) {
    return texteFixe(std::chrono::duration<double, std::milli>(duree).count(), 0, 1);
}

std::string texteMicrosecondes(Duree duree) {
    // Halves round away from zero: 2.5 µs counts as 3.
    return texteEntier(std::llround(std::chrono::duration<double, std::micro>(duree).count()));
}

} // namespace Auralin
