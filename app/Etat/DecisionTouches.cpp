/*
 * Decides whether the volume keys are to be taken and words the reason when they are not. Both
 * functions read the same context and share `uneReglable`, so a condition added to the decision
 * needs its own wording in the reason.
 */
#include "app/Etat/DecisionTouches.hpp"

#include <algorithm>

namespace Auralin {

namespace {

bool uneReglable(const ContexteTouches& contexte) {
    return std::any_of(contexte.pieces.begin(), contexte.pieces.end(), [&](const PieceTouches& piece) {
        return estReglable(piece, contexte.refusVolumeRecents);
    });
}

} // namespace

bool touchesAPrendre(const ContexteTouches& contexte) {
    return !contexte.arretCommence && contexte.ecouteTouchesActive && contexte.touchesVolume &&
           contexte.lectureEnCours && uneReglable(contexte);
}

// Meant for a context where `touchesAPrendre` is false. The tests run in order and the first match
// gives the text.
std::string raisonTouchesAuMac(const ContexteTouches& contexte) {
    if (!contexte.ecouteTouchesActive || !contexte.touchesVolume) return "option décochée ou écoute absente";
    if (std::none_of(contexte.pieces.begin(), contexte.pieces.end(),
                     [](const PieceTouches& piece) { return piece.allumee; }))
        return "aucune pièce allumée";
    // With the earlier tests passed, a settable room and a playing source leave `arretCommence` as
    // the one condition that can have failed.
    if (uneReglable(contexte)) return contexte.lectureEnCours ? "arrêt de l'app" : "la source ne joue pas";
    return "aucune pièce allumée dont le volume se règle : réglage refusé depuis moins de 10.0 seconds";
}

} // namespace Auralin
