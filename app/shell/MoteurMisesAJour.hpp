#pragma once
// Our update engine: scheduled checks of a signed feed, the user's own checks, and the installation of a
// verified artifact.
//
// A check fetches the feed over HTTPS (`telechargeMiseAJour`), checks its Ed25519 signature against the
// program's public key, and compares its version with the running one. A newer version found by the user's
// check is shown at once (`ServicesMoteur::presente`); one found by a scheduled check is left to the
// application (a badge) unless the delegate asks the engine to show it. Installing downloads the artifact,
// checks its size and signature, and hands it to `ServicesMoteur::installe` (the program replaces only a
// copy the user owns). Scheduled checks run every `intervalle`, counted from the last check, which is
// remembered across runs with the user's choice of automatic checks.
//
// Lives on its executor (the main executor in the program); the downloads block a background pool.

#include "app/shell/DelegueMoteurMisesAJour.hpp"
#include "app/shell/FluxMiseAJour.hpp"
#include "app/shell/InstallationMiseAJour.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/Tache.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Auralin {

struct ReglagesMoteur {
    std::string adresseFlux;
    std::vector<std::uint8_t> clePublique;
    std::string versionCourante;
    Duree intervalle = std::chrono::hours(24);
    // Where the user's choice of automatic checks and the time of the last check are kept.
    std::filesystem::path preferences;
};

struct ServicesMoteur {
    // Blocking: the body of an https address, at most `tailleMax` bytes (`telechargeMiseAJour` in the program).
    std::function<std::vector<std::uint8_t>(const std::string& adresse, std::size_t tailleMax)> telecharge;
    // Blocking: puts a verified artifact in place.
    std::function<ResultatInstallation(std::span<const std::uint8_t> artefact, const FluxMiseAJour& flux)>
        installe;
    // The engine's own answer to the user: the newer version found, or null when the program is up to date.
    std::function<void(const FluxMiseAJour* trouvee)> presente;
    // The same when the user's check failed (refused, or the feed could not be fetched or trusted).
    std::function<void(const ErreurMiseAJour& erreur)> presenteEchec;
};

class MoteurMisesAJour {
public:
    static constexpr const char* nom = "MoteurMisesAJour";
    static constexpr const char* version = "1.0";

    MoteurMisesAJour(asio::any_io_executor executeur, ReglagesMoteur reglages, DelegueMoteurMisesAJour& delegue,
                     ServicesMoteur services);
    ~MoteurMisesAJour();
    MoteurMisesAJour(const MoteurMisesAJour&) = delete;
    MoteurMisesAJour& operator=(const MoteurMisesAJour&) = delete;

    // Starts the scheduled checks. Throws ErreurMiseAJour when the settings cannot work (an address that is
    // not https, a key that is not 32 bytes). Starting twice does nothing.
    void demarre();
    bool estDemarre() const noexcept { return tache_.has_value(); }

    // The user's choice of automatic checks: absent until made.
    std::optional<bool> choixVerificationsAutomatiques() const noexcept { return choix_; }
    asio::awaitable<void> regleVerificationsAutomatiques(bool oui);
    bool verificationsAutomatiques() const noexcept { return choix_.value_or(false); }
    Duree intervalle() const noexcept { return reglages_.intervalle; }
    // Whether an earlier run started the engine.
    bool dejaLance() const noexcept { return dejaLance_; }

    // Started, its start recorded, and no check under way.
    bool peutVerifier() const noexcept { return estDemarre() && demarrageNote_ && !enCours_; }
    // Starts the user's check; its answer comes through the delegate and `presente`.
    void verifiePourUtilisateur();
    asio::awaitable<void> verifie(GenreVerification genre);

    // The version found and waiting, if any.
    const std::optional<FluxMiseAJour>& trouvee() const noexcept { return trouvee_; }
    // Installs the version found: download, size and signature checks, then `ServicesMoteur::installe`.
    // Throws ErreurMiseAJour, after telling the delegate.
    asio::awaitable<ResultatInstallation> installe();
    // The user put the update off.
    void renonce();

private:
    asio::awaitable<void> planifie();
    Duree premiereAttente() const;
    void charge();
    // Off the executor: the preferences file is written on the utility pool.
    asio::awaitable<void> enregistre() const;

    asio::any_io_executor executeur_;
    ReglagesMoteur reglages_;
    DelegueMoteurMisesAJour& delegue_;
    ServicesMoteur services_;
    std::optional<bool> choix_;
    bool dejaLance_ = false;
    std::optional<std::chrono::system_clock::time_point> derniereVerification_;
    bool demarrageNote_ = false;
    bool enCours_ = false;
    bool enAttente_ = false; // found by a scheduled check and left to the application
    std::optional<FluxMiseAJour> trouvee_;
    std::optional<Tache<void>> tache_;
    std::vector<Tache<void>> verifications_;
};

} // namespace Auralin
