#pragma once
// What the update engine asks and tells the application, in the order its work meets them. The engine runs
// every call on its executor (the main executor in the program).

#include "app/shell/ErreurMiseAJour.hpp"
#include "app/shell/FluxMiseAJour.hpp"

#include <optional>

namespace Auralin {

// "demandee": the user's own check; the others are the engine's scheduled checks.
enum class GenreVerification { demandee, planifiee };

class DelegueMoteurMisesAJour {
public:
    virtual ~DelegueMoteurMisesAJour() = default;

    // Whether the engine may ask the user, now, to switch on automatic checks (asked while that choice was
    // never made).
    virtual bool demanderPermissionVerifications() = 0;
    // An error refuses the check; none lets it run.
    virtual std::optional<ErreurMiseAJour> refuseVerification(GenreVerification genre) = 0;
    // The update run stopped on an error (a check, a download, an installation).
    virtual void erreurMiseAJour(const ErreurMiseAJour& erreur) = 0;
    virtual void verificationFinie(GenreVerification genre, const ErreurMiseAJour* erreur) = 0;
    virtual bool rappelsDouxPossibles() = 0;
    // Whether the engine itself shows an update found by a scheduled check (false: the application shows a
    // badge and the update waits for the user's own check).
    virtual bool montreMiseAJourPlanifiee() = 0;
    // A newer version was found; `parLeMoteur`: the engine shows it now, otherwise it is left to the
    // application.
    virtual void vaMontrer(const FluxMiseAJour& flux, bool parLeMoteur, GenreVerification genre) = 0;
    // The user has been shown an update that waited.
    virtual void regardeeParUtilisateur() = 0;
    // The update's course is over (installed, put off, or failed).
    virtual void finDuParcours() = 0;
};

} // namespace Auralin
