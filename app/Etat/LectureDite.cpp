/*
 * Gives a playback state its fixed word; `arretee` leaves the switch and takes the final return.
 */
#include "app/Etat/LectureDite.hpp"

namespace Auralin {

std::string_view valeurBrute(LectureDite lecture) noexcept {
    switch (lecture) {
    case LectureDite::joue:
        return "joue";
    case LectureDite::pause:
        return "pause";
    case LectureDite::arretee:
        break;
    }
    return "arretee";
}

} // namespace Auralin
