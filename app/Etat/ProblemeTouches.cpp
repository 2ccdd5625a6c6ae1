#include "app/Etat/ProblemeTouches.hpp"

namespace Auralin {

std::string_view phrase(ProblemeTouches probleme) noexcept {
    switch (probleme) {
    case ProblemeTouches::ecouteRefusee:
        return "Another program holds the volume keys, often the desktop\u2019s own volume control. Free "
               "them in "
               "your desktop\u2019s keyboard shortcuts, then turn the option on again.";
    case ProblemeTouches::desactiveeEnBoucle:
        return "The keyboard kept changing under the volume keys. They control your computer again.";
    case ProblemeTouches::sessionSansX11:
        return "Volume keys are not available in this session.";
    case ProblemeTouches::connexionPerdue:
        return "The connection to the display was lost. The volume keys control your computer again.";
    }
    return "";
}

ProblemeTouches problemeDuRefus(RefusTouches::Cause cause) noexcept {
    switch (cause) {
    case RefusTouches::Cause::sessionSansX11:
        return ProblemeTouches::sessionSansX11;
    case RefusTouches::Cause::touchesTenues:
        return ProblemeTouches::ecouteRefusee;
    case RefusTouches::Cause::connexionPerdue:
        return ProblemeTouches::connexionPerdue;
    }
    return ProblemeTouches::ecouteRefusee;
}

} // namespace Auralin
