#pragma once
// The update engine's own windows, decided: which screen answers the user's check (a newer version with its
// notes, "up to date", or why the check failed), what the window's buttons do (install now or later, restart
// into the new program), and what the installation ends with: the program's copy replaced and a restart to
// use it, or, for a copy that is not ours to replace (a package manager's), where the verified update was
// left and how to install it.
//
// A scheduled check never comes here: its find waits behind the panel's badge until the user's own check
// brings it forward. Lives on the main executor; every choice of the user is a line of the application log.

#include "app/Panneau/EcranMiseAJour.hpp"
#include "app/shell/ErreurMiseAJour.hpp"
#include "app/shell/FluxMiseAJour.hpp"
#include "app/shell/InstallationMiseAJour.hpp"
#include "fondation/Tache.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace Auralin {

class ParcoursMiseAJour {
public:
    struct Actions {
        // Shows the window with this screen, in front.
        std::function<void(const EcranMiseAJour&)> montre;
        // The engine's installation of the version found (throws ErreurMiseAJour).
        std::function<asio::awaitable<ResultatInstallation>()> installe;
        // The user put the update off.
        std::function<void()> renonce;
        // Quits in order, then starts `programme` in the program's place.
        std::function<void(const std::filesystem::path& programme)> relance;
        std::function<void(const std::string&)> journal;
    };

    ParcoursMiseAJour(asio::any_io_executor executeur, std::string versionCourante, Actions actions);
    ~ParcoursMiseAJour();
    ParcoursMiseAJour(const ParcoursMiseAJour&) = delete;
    ParcoursMiseAJour& operator=(const ParcoursMiseAJour&) = delete;

    // The answers to the user's check.
    void trouvee(const FluxMiseAJour& flux);
    void aJour();
    void echec(const ErreurMiseAJour& erreur);

    // A button of the window; closing the window is the second one.
    void repond(ReponseMiseAJour reponse);

    // The screen shown last, if any.
    const std::optional<EcranMiseAJour>& ecran() const noexcept { return ecran_; }

private:
    asio::awaitable<void> installe(FluxMiseAJour flux, asio::awaitable<ResultatInstallation> installation);
    void montre(EcranMiseAJour ecran);
    EcranMiseAJour ecranTrouvee(const FluxMiseAJour& flux) const;
    EcranMiseAJour ecranInstallee() const;

    asio::any_io_executor executeur_;
    std::string versionCourante_;
    Actions actions_;
    std::optional<EcranMiseAJour> ecran_;
    // The version the window offers or installs.
    std::optional<FluxMiseAJour> flux_;
    // The version that replaced the program's copy in this run, and where: only a restart uses it.
    std::optional<std::pair<std::string, std::filesystem::path>> installee_;
    bool installation_ = false;
    std::optional<Tache<void>> tache_;
};

} // namespace Auralin
