#pragma once
// The application's answers to the update engine: checks refused for the whole run when the build's feed or
// key is a placeholder, every step logged, and an update found by a scheduled check turned into the panel's
// pending-update badge.

#include "app/shell/DelegueMoteurMisesAJour.hpp"

#include <functional>
#include <optional>
#include <string>

namespace Auralin {

class Journal;
class MoteurMisesAJour;

class DelegueMisesAJour : public DelegueMoteurMisesAJour {
public:
    DelegueMisesAJour(Journal& journal, std::optional<std::string> refus);

    // Set once by `MisesAJour`, before the engine asks anything.
    void relie(const MoteurMisesAJour& moteur, std::function<void(bool)> surEnAttente);

    // "description (domaine code)", one line.
    static std::string decrit(const ErreurMiseAJour& erreur);

    bool demanderPermissionVerifications() override;
    std::optional<ErreurMiseAJour> refuseVerification(GenreVerification genre) override;
    void erreurMiseAJour(const ErreurMiseAJour& erreur) override;
    void verificationFinie(GenreVerification genre, const ErreurMiseAJour* erreur) override;
    bool rappelsDouxPossibles() override { return true; }
    bool montreMiseAJourPlanifiee() override { return false; }
    void vaMontrer(const FluxMiseAJour& flux, bool parLeMoteur, GenreVerification genre) override;
    void regardeeParUtilisateur() override;
    void finDuParcours() override;

private:
    void enAttente(bool oui);

    Journal& journal_;
    std::optional<std::string> refus_;
    const MoteurMisesAJour* moteur_ = nullptr;
    std::function<void(bool)> surEnAttente_;
};

} // namespace Auralin
