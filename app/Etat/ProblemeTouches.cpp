/*
 * Maps the cause of a refusal to the problem to report, and a problem to the sentence shown,
 * looked up through Texte::t. Neither switch has a default branch, which lets a compiler warn when
 * a new enumerator is left out.
 */
#include "app/Etat/ProblemeTouches.hpp"

#include "app/Etat/Texte.hpp"

namespace Auralin {

std::string phrase(ProblemeTouches probleme) {
    switch (probleme) {
    case ProblemeTouches::ecouteRefusee:
        return Texte::t("macOS blocked the volume keys. In System Settings > Privacy & Security > "
                        "Accessibility, turn Auralin off and on again.");
    case ProblemeTouches::desactiveeEnBoucle:
        return Texte::t("macOS kept turning off the volume keys. They control your Mac again.");
    case ProblemeTouches::sessionSansX11:
        return Texte::t("Volume keys are not available in this session.");
    case ProblemeTouches::connexionPerdue:
        return Texte::t("The connection to the display was lost. The volume keys control your computer "
                        "again.");
    }
    // Reached only by a value that matches no case, and gives an empty sentence.
    return {};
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
    // A cause that matches no case is reported as a refused listen, so the caller still gets a
    // problem with a sentence.
    return ProblemeTouches::ecouteRefusee;
}

} // namespace Auralin
