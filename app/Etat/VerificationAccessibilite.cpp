/*
 * Picks the next step of the periodic look from four flags alone; carrying it out is left to the
 * caller.
 */
#include "app/Etat/VerificationAccessibilite.hpp"

namespace Auralin {

IssueVerification verifieAccessibilite(bool arretCommence, bool enAttente, bool ecouteExiste,
                                       bool disponible) {
    using Action = IssueVerification::Action;
    if (arretCommence) return {};
    // Tested before the listener: during the wait there may be none, and the test below would then
    // end the loop.
    if (enAttente) {
        if (!disponible) return {Action::aucune, true, {}};
        return {Action::active, false,
                "touches de volume : affichage X11 joignable ; option cochée, écoute active"};
    }
    if (!ecouteExiste) return {Action::arreteVerification, false, {}};
    if (disponible) return {Action::aucune, true, {}};
    return {
        Action::detruit, false,
        "ATTENTION touches de volume : affichage X11 perdu ; écoute détruite, option décochée, les touches "
        "vont au système"};
}

} // namespace Auralin
