/*
 * Builds the running program step by step and joins its parts with closures over this object.
 * `lance` redirects the logs, wires the updates, cleans up after a crash and then tries to make
 * the sender; success leads to the state and the panel, failure to a bare menu. Most closures look
 * up their target member when they are called, so a part can be wired before its collaborator
 * exists. Quit requests, update restarts and outside stop requests meet in `demandeArret`, which
 * hands them to the stop object.
 */
#include "app/shell/Application.hpp"

#include "app/CaptureApp/RestesPlantage.hpp"
#include "app/Etat/Etat.hpp"
#include "app/Etat/Preferences.hpp"
#include "app/Etat/TextesFixes.hpp"
#include "app/Panneau/ControleurPanneau.hpp"
#include "app/Panneau/FenetreSimple.hpp"
#include "app/shell/Chemins.hpp"
#include "app/shell/Construction.hpp"
#include "app/shell/MenuBrut.hpp"
#include "app/shell/MisesAJour.hpp"
#include "app/shell/OuvertureJournalSDK.hpp"
#include "app/shell/ParcoursMiseAJour.hpp"
#include "app/shell/ReglagesMisesAJour.hpp"
#include "app/shell/ServicesMisesAJour.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Groupe/EnvoiAirPlay.hpp"
#include "fondation/Nombres.hpp"
#include "plateforme/DossierXdg.hpp"

#include <QCoreApplication>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace Auralin {

namespace {

// The folder the program runs from, as the version line gives it.
std::string dossierProgramme() {
    // The link names the running binary whatever the working directory: /opt/auralin/bin/auralin
    // gives /opt/auralin/bin. The error_code form reports an unreadable link without throwing, and
    // "?" is logged instead.
    std::error_code erreur;
    const auto programme = std::filesystem::read_symlink("/proc/self/exe", erreur);
    return erreur ? std::string("?") : programme.parent_path().string();
}

// The sender's per-speaker counters, for the state's statistics each second. The sender is held by the frame.
asio::awaitable<Etat::CompteursEnceintes> compteurs(std::shared_ptr<AuralinAirPlay::EnvoiAirPlay> envoi) {
    co_return co_await envoi->compteursEnceintes();
}

} // namespace

// `arret_` takes the member `principal_`, not the parameter, which has been moved from by then;
// this relies on `principal_` being declared before it. The stop closure reads `etat_` only when
// the stop runs, long after this constructor.
Application::Application(Journal& journal, asio::any_io_executor principal, asio::any_io_executor bibliotheque)
    : principal_(std::move(principal)), bibliotheque_(std::move(bibliotheque)), journal_(journal),
      arret_(principal_, ArretApplication::Actions{
                             [this](std::string_view ligne) { journal_.ecris(ligne); },
                             [this] { return arreteEtat(); },
                             [] { QCoreApplication::exit(0); },
                             [] { ::_exit(1); },
                         }) {}

Application::~Application() = default;

void Application::lance() {
    // Standard error carries the sender library's log: from here on it goes to sdk.log.
    ouvreJournalSDK(journalSDK_, journal_, Chemins::journalSDK());
    // Watching sdk.log makes sense only when standard error really goes there.
    if (journalSDK_->redirige()) surveillanceSDK_ = journalSDK_->surveille(principal_);
    journal_.ecris("=== Auralin lancée, pid " + texteEntier(::getpid()) + " ===");
    journal_.ecris(std::string("version ") + versionProgramme() + " (" + constructionProgramme() + "), " +
                   dossierProgramme() + ", " + architectureProgramme());
    journal_.ecris("ressources : " + ControleurPanneau::ressources());
    // Before the sender: updates are wired whether it starts or not.
    creeMisesAJour();
    // Before anything shows, and whether the sender starts or not: a crashed run's sink holds the followed app
    // silent everywhere until it is cleaned.
    journal_.ecris(nettoieRestesPlantage(attenteRestesPlantage));
    // Only the sender's own error type leads to the fallback menu; another exception leaves
    // `lance`.
    try {
        envoiAirPlay_ = std::make_shared<AuralinAirPlay::EnvoiAirPlay>(bibliotheque_);
    } catch (const AuralinAirPlay::ErreurAirPlay& erreur) {
        lanceEnSecours(erreur.description(), erreur.detailTechnique());
        return;
    }
    lanceAvecEnvoi();
}

void Application::creeMisesAJour() {
    ReglagesMoteur reglages;
    reglages.versionCourante = versionProgramme();
    reglages.preferences = AuralinPlateforme::dossierXdg("XDG_CONFIG_HOME", ".config") / "auralin" /
                           "mises-a-jour.json";
    ParcoursMiseAJour::Actions actions;
    // Without a panel there is no window to show the screen in, so it is dropped. The user's
    // answer goes back to the update flow that asked for the screen.
    actions.montre = [this](const EcranMiseAJour& ecran) {
        if (panneau_)
            panneau_->montreMiseAJour(ecran, [this](ReponseMiseAJour reponse) { parcoursMiseAJour_->repond(reponse); });
    };
    // `misesAJour_` is still null here. This closure and the next are only stored now, and the
    // engine is made at the end of this method.
    actions.installe = [this] { return misesAJour_->moteur().installe(); };
    actions.renonce = [this] { misesAJour_->moteur().renonce(); };
    // The path is recorded before the stop is asked for, so that `relance()` already holds it when
    // the event loop ends.
    actions.relance = [this](const std::filesystem::path& programme) {
        relance_ = programme;
        demandeArret("Quitter", false);
    };
    actions.journal = [this](const std::string& ligne) { journal_.ecris(ligne); };
    // Made before `reglages` is moved into the engine below, since it still needs the current
    // version from it.
    parcoursMiseAJour_ = std::make_unique<ParcoursMiseAJour>(principal_, reglages.versionCourante, std::move(actions));
    // The engine's answer reaches the update flow here: a pointer means a newer version was found,
    // null means the program is up to date.
    auto services = servicesMisesAJour([this](const FluxMiseAJour* trouvee) {
        if (trouvee)
            parcoursMiseAJour_->trouvee(*trouvee);
        else
            parcoursMiseAJour_->aJour();
    });
    services.presenteEchec = [this](const ErreurMiseAJour& erreur) { parcoursMiseAJour_->echec(erreur); };
    misesAJour_ = std::make_unique<MisesAJour>(journal_, principal_, reglagesMisesAJourDeConstruction(),
                                               std::move(reglages), std::move(services), [this] { avanceMiseAJour(); });
}

void Application::lanceAvecEnvoi() {
    auto journal = [this](const std::string& ligne) { journal_.ecris(ligne); };
    // Each object is given to the next: the preferences and the sender go into the state, and the
    // panel works on a reference to the state.
    preferences_ = Preferences::utilisateur(principal_, journal);
    // The closure holds its own shared pointer to the sender, so calling it does not depend on
    // `envoiAirPlay_`.
    etat_ = Etat::cree(principal_, envoiAirPlay_, preferences_, [envoi = envoiAirPlay_] { return compteurs(envoi); },
                       journal);
    etat_->lance();
    panneau_ = std::make_unique<ControleurPanneau>(
        *etat_, principal_, journal, [this] { return misesAJour_->recherche(); }, [this] { quitte(); });
    // Connected once the panel exists; the waiting mark ends up on it.
    misesAJour_->surEnAttente([this](bool enAttente) {
        if (panneau_) panneau_->noteMiseAJourEnAttente(enAttente);
    });
    journal_.ecris("prête (build de sortie, sans canal de commandes)");
}

// Handed to the stop object as its state action, and bounded by `attenteArretEtat`.
asio::awaitable<void> Application::arreteEtat() {
    // Without a state (the sender could not start) there is nothing to stop.
    if (etat_) co_await etat_->arretePourQuitter(attenteArretEtat);
}

// Neither state nor panel is made on this path, which is why the other methods test `panneau_` and
// `etat_` first. The technical detail goes to the log alone; the menu shows just the description.
void Application::lanceEnSecours(const std::string& description, const std::optional<std::string>& detail) {
    std::string ligne = "envoi : création impossible, " + description;
    if (detail) ligne += " (" + *detail + ")";
    journal_.ecris(ligne);
    menu_ = std::make_unique<MenuBrut>(Texte::envoiImpossible(description),
                                       [this] { demandeArret("Quitter", false); });
}

void Application::demandeArret(std::string_view raison, bool parSignal) { arret_.demandeArret(raison, parSignal); }

void Application::quitte() {
    QTimer::singleShot(0, [this] { demandeArret("Quitter", false); });
}

// Called by the update engine. A window that is missing or hidden is left alone.
void Application::avanceMiseAJour() {
    // The check's answer comes in the update window; one already open comes forward now. The panel stays
    // closed: the user left it for this.
    FenetreSimple* fenetre = panneau_ ? panneau_->miseAJour() : nullptr;
    if (fenetre != nullptr && fenetre->isVisible()) {
        // raise() changes the stacking order and requestActivate() asks for the keyboard focus;
        // neither does the other's work.
        fenetre->raise();
        fenetre->requestActivate();
    }
}

// In the fallback there is no panel, and the request does nothing.
void Application::montrePanneau() {
    if (panneau_) panneau_->ouvre();
}

} // namespace Auralin
