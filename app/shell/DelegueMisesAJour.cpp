/*
 * Answers the update engine's questions and turns its events into log lines. A refusal reason
 * given at construction blocks both the permission question and the checks. One flag goes outward
 * through `enAttente`: raised when a scheduled find is left for the user to open, lowered once the
 * user has looked at it or the update flow ends.
 */
#include "app/shell/DelegueMisesAJour.hpp"

#include "app/shell/Journal.hpp"
#include "app/shell/MoteurMisesAJour.hpp"
#include "fondation/Nombres.hpp"

namespace Auralin {

namespace {

const char* genreTexte(GenreVerification genre) {
    return genre == GenreVerification::demandee ? "demandée" : "automatique";
}

} // namespace

DelegueMisesAJour::DelegueMisesAJour(Journal& journal, std::optional<std::string> refus)
    : journal_(journal), refus_(std::move(refus)) {}

// The engine is kept as a plain pointer and must outlive its use here. Until this call, permission
// is not asked for and the waiting flag goes nowhere.
void DelegueMisesAJour::relie(const MoteurMisesAJour& moteur, std::function<void(bool)> surEnAttente) {
    moteur_ = &moteur;
    surEnAttente_ = std::move(surEnAttente);
}

// Gives the message followed by the domain and code in brackets, as in "message (MiseAJourRefusee
// 1)".
std::string DelegueMisesAJour::decrit(const ErreurMiseAJour& erreur) {
    return std::string(erreur.what()) + " (" + erreur.domaine() + " " + texteEntier(erreur.code()) + ")";
}

bool DelegueMisesAJour::demanderPermissionVerifications() {
    if (refus_) return false;
    // Not at the first launch: the user meets the program before being asked.
    return moteur_ != nullptr && moteur_->dejaLance();
}

// No value means the check may go ahead. A refusal is both logged and returned as an error.
std::optional<ErreurMiseAJour> DelegueMisesAJour::refuseVerification(GenreVerification genre) {
    if (!refus_) return std::nullopt;
    journal_.ecris(std::string("mises à jour : vérification ") + genreTexte(genre) + " refusée (" + *refus_ + ")");
    return ErreurMiseAJour("Vérification des mises à jour refusée (" + *refus_ + ").", "MiseAJourRefusee", 1);
}

void DelegueMisesAJour::erreurMiseAJour(const ErreurMiseAJour& erreur) {
    journal_.ecris("mises à jour : erreur, " + decrit(erreur));
}

// A null `erreur` means the check ended without one.
void DelegueMisesAJour::verificationFinie(GenreVerification genre, const ErreurMiseAJour* erreur) {
    std::string ligne = std::string("mises à jour : vérification ") + genreTexte(genre) + " finie";
    if (erreur) ligne += ", erreur : " + decrit(*erreur);
    journal_.ecris(ligne);
}

// When the engine shows the update itself, a log line is enough. Otherwise nothing is on screen
// yet, so the waiting flag is raised too.
void DelegueMisesAJour::vaMontrer(const FluxMiseAJour& flux, bool parLeMoteur, GenreVerification genre) {
    const std::string version = flux.versionAffichee + " (" + flux.version + ")";
    if (parLeMoteur) {
        journal_.ecris("mises à jour : version " + version + " trouvée, montrée par " + MoteurMisesAJour::nom +
                       (genre == GenreVerification::demandee ? " (recherche demandée)" : " (vérification planifiée)"));
        return;
    }
    journal_.ecris("mises à jour : version " + version +
                   " trouvée par une vérification planifiée : pastille sur « ··· » et sur "
                   "« Rechercher les mises à jour… », l'alerte attend un clic");
    enAttente(true);
}

void DelegueMisesAJour::regardeeParUtilisateur() {
    journal_.ecris("mises à jour : mise à jour regardée par l'utilisateur, pastille retirée");
    enAttente(false);
}

// Lowers the flag however the flow ended, even if it was not raised; the callback may therefore
// receive false twice in a row.
void DelegueMisesAJour::finDuParcours() { enAttente(false); }

void DelegueMisesAJour::enAttente(bool oui) {
    if (surEnAttente_) surEnAttente_(oui);
}

} // namespace Auralin
