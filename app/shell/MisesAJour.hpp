#pragma once
// The application's side of updates: at creation it decides whether the update engine may run at all (the
// build's feed address and signing key must not be placeholders), starts it or logs why not, serves the
// manual check of the panel's options menu, and turns an update left waiting for the user into the panel's
// pending-update badge. Every step is a line of the application log.
//
// A refused run stays refused: the engine is never started, each of its checks would be refused, and the
// manual check answers `indisponible`. Lives on the main executor.

#include "app/shell/DelegueMisesAJour.hpp"
#include "app/shell/MoteurMisesAJour.hpp"
#include "app/Panneau/RechercheMisesAJour.hpp"
#include "app/shell/ReglagesMisesAJour.hpp"

#include <asio/any_io_executor.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Auralin {

class Journal;

class MisesAJour {
public:
    // `activeApplication` brings the program to the front (the manual check's answer is a window).
    // `reglagesMoteur` gives the engine's interval, preferences file and version; its address and key are
    // taken from `reglages`.
    MisesAJour(Journal& journal, asio::any_io_executor executeur, const ReglagesMisesAJour& reglages,
               ReglagesMoteur reglagesMoteur, ServicesMoteur services, std::function<void()> activeApplication);

    RechercheMisesAJour recherche();

    // Told of each change of the pending-update flag; called at once with its current value.
    void surEnAttente(std::function<void(bool)> surEnAttente);

    bool enAttente() const noexcept { return enAttente_; }
    bool demarre() const noexcept { return demarre_; }
    const std::optional<std::string>& refus() const noexcept { return refus_; }
    MoteurMisesAJour& moteur() noexcept { return moteur_; }

    // The placeholder rules of the build's settings.
    static bool fluxProvisoire(const std::optional<std::string>& flux);
    static bool cleProvisoire(const std::optional<std::string>& cle);

private:
    // "flux" then "clé publique", each when a placeholder.
    static std::vector<std::string> provisoires(const ReglagesMisesAJour& reglages);
    static std::optional<std::string> refusDe(const std::vector<std::string>& provisoires);
    bool demarreMoteur(const std::optional<std::string>& flux, const std::vector<std::string>& provisoires);

    Journal& journal_;
    std::optional<std::string> refus_;
    DelegueMisesAJour delegue_;
    MoteurMisesAJour moteur_;
    std::function<void()> activeApplication_;
    bool enAttente_ = false;
    std::function<void(bool)> surEnAttente_;
    bool demarre_ = false;
};

} // namespace Auralin
