#pragma once
// The program: it builds every component in a fixed order at launch, hands the components below it their
// collaborators as closures, and stops everything in order when the user quits or when SIGTERM or SIGINT
// arrives (a logout arrives as SIGTERM). It is the only place where the sender, the state, the panel, the
// update wiring and the fallback menu are made.
//
// Start-up (`lance`), each step a line of the application log: standard error (the sender library's log)
// redirected to sdk.log, the banner and the version line, the update wiring, the clean-up of what a crashed
// run left on the sound server, then the sender. When the sender exists, the preferences, the state and the panel follow and the program
// is ready; when it cannot be made, only the fallback menu shows why, and Quit still stops in order.
//
// Lives on the Qt thread, whose event loop runs the main executor; the sender library runs on its own
// executor. Closing every window never quits: only Quit or a signal does. The update engine's windows are
// the panel's; without a panel (the fallback) no user's check can be asked, so none is needed.

#include "app/shell/ArretApplication.hpp"
#include "app/shell/Journal.hpp"
#include "app/shell/JournalSDK.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/Tache.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace AuralinAirPlay {
class EnvoiAirPlay;
}

namespace Auralin {

class ControleurPanneau;
class Etat;
class MenuBrut;
class MisesAJour;
class ParcoursMiseAJour;
class Preferences;

class Application {
public:
    // How long the quit lets the state stop the speakers, then the capture.
    static constexpr Duree attenteArretEtat = std::chrono::seconds(15);
    // How long the launch waits for the clean-up of a crashed run's capture before it goes on.
    static constexpr Duree attenteRestesPlantage = std::chrono::seconds(5);

    // `journal`: the application log, which outlives the program (the stop's guard may still write to it);
    // `principal`: the main executor (Qt's loop); `bibliotheque`: where the sender library runs.
    Application(Journal& journal, asio::any_io_executor principal, asio::any_io_executor bibliotheque);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The start-up sequence; returns once every component is made (the state's own start goes on in Qt's
    // loop).
    void lance();

    // The one stop path (see ArretApplication). `raison`: "Quitter", "signal SIGTERM", "signal SIGINT".
    void demandeArret(std::string_view raison, bool parSignal);
    // Quit as the menus ask it: on the next turn of the event loop, once the menu has closed.
    void quitte();

    // Another launch of the program asked this one to show itself.
    void montrePanneau();

    Journal& journal() noexcept { return journal_; }

    // The new program to start in this one's place once the ordered stop is over (an installed update the
    // user restarts into); absent otherwise.
    const std::optional<std::filesystem::path>& relance() const noexcept { return relance_; }

private:
    asio::awaitable<void> arreteEtat();
    void creeMisesAJour();
    void avanceMiseAJour();
    void lanceAvecEnvoi();
    void lanceEnSecours(const std::string& description, const std::optional<std::string>& detail);

    asio::any_io_executor principal_;
    asio::any_io_executor bibliotheque_;
    Journal& journal_;
    std::optional<JournalSDK> journalSDK_;
    std::optional<Tache<void>> surveillanceSDK_;
    // Made in this order, destroyed the other way: the panel before the state, the state before the sender.
    std::shared_ptr<AuralinAirPlay::EnvoiAirPlay> envoiAirPlay_;
    std::shared_ptr<Preferences> preferences_;
    std::shared_ptr<Etat> etat_;
    std::unique_ptr<ControleurPanneau> panneau_;
    std::unique_ptr<MisesAJour> misesAJour_;
    // After the engine it installs through: it goes first.
    std::unique_ptr<ParcoursMiseAJour> parcoursMiseAJour_;
    std::unique_ptr<MenuBrut> menu_;
    ArretApplication arret_;
    std::optional<std::filesystem::path> relance_;
};

} // namespace Auralin
