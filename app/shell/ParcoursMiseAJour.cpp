/*
 * Turns the engine's answers into screens and the window's buttons into actions. The screen shown
 * last, ecran_, is the state: repond reads its step to decide what a button means. From the offer,
 * the main button starts installe as a task, which ends on the restart screen, the place where the
 * file was left, or a failure. While installation_ is set, new answers only show the current
 * screen again.
 */
#include "app/shell/ParcoursMiseAJour.hpp"

#include "app/Etat/Texte.hpp"

namespace Auralin {

namespace {

using Etape = EcranMiseAJour::Etape;

// What the user can do about a failure, by where it came from; the technical wording goes in small print.
std::string conseil(const ErreurMiseAJour& erreur, bool installation) {
    // Only the domain counts, not the error's number, and an unknown domain gets the general
    // advice of the last line. The installation flag changes the wording for a signature alone.
    const std::string& domaine = erreur.domaine();
    if (domaine == "curl" || domaine == "http")
        return Texte::t("Check your internet connection and try again later.");
    if (domaine == "signature")
        return Texte::t(installation ? "The download wasn’t signed by Auralin’s developers, so it was refused."
                                     : "The update information wasn’t signed by Auralin’s developers, so it was refused.");
    if (domaine == "flux") return Texte::t("The update information couldn’t be read. Try again later.");
    if (domaine == "installation") return Texte::t("The new version couldn’t be written. Nothing was changed.");
    return Texte::t("Try again later.");
}

EcranMiseAJour ecranEchec(const ErreurMiseAJour& erreur, bool installation) {
    EcranMiseAJour ecran;
    ecran.etape = Etape::echec;
    ecran.titre = Texte::t(installation ? "The update couldn’t be installed." : "Auralin couldn’t check for updates.");
    ecran.message = conseil(erreur, installation);
    ecran.detail = erreur.what();
    ecran.principal = Texte::t("OK");
    return ecran;
}

} // namespace

ParcoursMiseAJour::ParcoursMiseAJour(asio::any_io_executor executeur, std::string versionCourante, Actions actions)
    : executeur_(std::move(executeur)), versionCourante_(std::move(versionCourante)), actions_(std::move(actions)) {}

ParcoursMiseAJour::~ParcoursMiseAJour() {
    // The installation looks at its cancellation after the engine's work and touches nothing of this once set.
    if (tache_) tache_->annule();
}

EcranMiseAJour ParcoursMiseAJour::ecranTrouvee(const FluxMiseAJour& flux) const {
    EcranMiseAJour ecran;
    ecran.etape = Etape::trouvee;
    ecran.titre = Texte::t("Auralin %@ is available.", {flux.versionAffichee});
    ecran.message = Texte::t("You have version %@. Install the new version now?", {versionCourante_});
    ecran.notes = flux.notes;
    ecran.principal = Texte::t("Install");
    ecran.secondaire = Texte::t("Later");
    return ecran;
}

// Needs flux_ to be set, which holds because an installation starts only from the offer, and
// trouvee fills flux_ before showing it.
EcranMiseAJour ParcoursMiseAJour::ecranInstallee() const {
    EcranMiseAJour ecran;
    ecran.etape = Etape::installee;
    ecran.titre = Texte::t("Auralin %@ is installed.", {flux_->versionAffichee});
    ecran.message = Texte::t("Restart Auralin to use the new version.");
    ecran.principal = Texte::t("Restart Auralin");
    ecran.secondaire = Texte::t("Later");
    return ecran;
}

void ParcoursMiseAJour::montre(EcranMiseAJour ecran) {
    // Stored before the window is told, so an answer given during the call already finds the new
    // screen. The parameter is a copy, which lets callers pass *ecran_ itself.
    ecran_ = std::move(ecran);
    if (actions_.montre) actions_.montre(*ecran_);
}

void ParcoursMiseAJour::trouvee(const FluxMiseAJour& flux) {
    // Under way, the installation keeps its window: the user's check only brings it forward.
    if (installation_) return montre(*ecran_);
    // Installed already in this run: what is missing is the restart, not a second download.
    if (installee_ && installee_->first == flux.version) return montre(ecranInstallee());
    // Reached only with no installation under way, so flux_ cannot change beneath the one being
    // installed.
    flux_ = flux;
    montre(ecranTrouvee(flux));
}

void ParcoursMiseAJour::aJour() {
    if (installation_) return montre(*ecran_);
    EcranMiseAJour ecran;
    ecran.etape = Etape::aJour;
    ecran.titre = Texte::t("Auralin is up to date.");
    ecran.message = Texte::t("Version %@ is the newest version.", {versionCourante_});
    ecran.principal = Texte::t("OK");
    montre(std::move(ecran));
}

void ParcoursMiseAJour::echec(const ErreurMiseAJour& erreur) {
    if (installation_) return montre(*ecran_);
    montre(ecranEchec(erreur, false));
}

void ParcoursMiseAJour::repond(ReponseMiseAJour reponse) {
    // Nothing is on offer before the first screen or after "Later", so a stray answer is dropped.
    if (!ecran_) return;
    const bool principale = reponse == ReponseMiseAJour::principale;
    switch (ecran_->etape) {
    case Etape::trouvee:
        if (principale) {
            actions_.journal("mises à jour : installation de la version " + flux_->version + " demandée");
            // Set before the screen changes and the task starts, so that a check answered from now
            // on cannot replace the progress window. A second press finds the installation step
            // and does nothing.
            installation_ = true;
            EcranMiseAJour ecran;
            ecran.etape = Etape::installation;
            ecran.titre = Texte::t("Installing Auralin %@…", {flux_->versionAffichee});
            ecran.message = Texte::t("Downloading and checking the new version.");
            ecran.occupe = true;
            montre(std::move(ecran));
            // The engine's work is asked now: the task may start after this course is gone.
            tache_ = lance(executeur_, installe(*flux_, actions_.installe()));
        } else {
            actions_.journal("mises à jour : version " + flux_->version + " remise à plus tard");
            // Forgotten, so that closing the window after "Later" does not put the update off
            // twice.
            ecran_.reset();
            if (actions_.renonce) actions_.renonce();
        }
        return;
    case Etape::installee:
        // The second button changes nothing: installee_ stays, and the next check that finds this
        // version shows the restart screen again.
        if (principale && installee_) {
            actions_.journal("mises à jour : redémarrage demandé sur " + installee_->second.string());
            if (actions_.relance) actions_.relance(installee_->second);
        }
        return;
    case Etape::installation: // the window goes out of sight; the installation goes on and shows its end
    case Etape::deposee:
    case Etape::aJour:
    case Etape::echec: return;
    }
}

// Both parameters are taken by value and live in the coroutine's frame, so they stay valid even if
// this object goes during the wait.
asio::awaitable<void> ParcoursMiseAJour::installe(FluxMiseAJour flux,
                                                  asio::awaitable<ResultatInstallation> installation) {
    // The outcome is held in the frame until the cancellation has been looked at; showing an error
    // straight from the handler would touch members too early.
    std::optional<ResultatInstallation> resultat;
    std::optional<ErreurMiseAJour> erreur;
    try {
        resultat = co_await std::move(installation);
    } catch (const ErreurMiseAJour& e) {
        erreur = e;
    }
    // Awaited apart: the frame may outlive this course, and looks before touching it.
    const bool annulee = co_await estAnnulee();
    if (annulee) co_return;
    // Lowered before the final screen is shown, on success and failure alike; otherwise later
    // checks would only bring that screen back.
    installation_ = false;
    if (erreur) {
        // The engine has logged why.
        montre(ecranEchec(*erreur, true));
        co_return;
    }
    if (resultat->remplace) {
        // The running program keeps its old version number until the restart. If it is 1.9 and 2.0
        // was just installed, the next check finds 2.0 newer again, and trouvee recognises it by
        // this entry.
        installee_.emplace(flux.version, resultat->chemin);
        actions_.journal("mises à jour : version " + flux.version + " installée dans " + resultat->chemin.string() +
                         ", redémarrage attendu");
        montre(ecranInstallee());
        co_return;
    }
    // installee_ is left alone here because the running copy was not replaced: a later check
    // offers the same version again, not a restart.
    actions_.journal("mises à jour : version " + flux.version + " vérifiée et laissée dans " +
                     resultat->chemin.string() +
                     (resultat->paquet ? " (copie d'un gestionnaire de paquets)" : " (copie que le programme ne remplace pas)"));
    EcranMiseAJour ecran;
    ecran.etape = Etape::deposee;
    ecran.titre = Texte::t("Auralin %@ is downloaded.", {flux.versionAffichee});
    ecran.message = Texte::t(resultat->paquet
                                 ? "Your package manager installed this copy of Auralin, so Auralin didn’t replace it. "
                                   "The verified new version is here: install it with your package manager."
                                 : "Auralin can’t replace this copy of itself. The verified new version is here: put "
                                   "it in place of the old one.");
    // The user has to finish by hand, so the window gives the file's full path.
    ecran.detail = resultat->chemin.string();
    ecran.principal = Texte::t("OK");
    montre(std::move(ecran));
}

} // namespace Auralin
