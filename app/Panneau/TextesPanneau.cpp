/*
 * Builds the sentences the panel shows about rooms, capture, versions and libraries, by choosing
 * an English key from the state and passing it with its values to t(). The functions keep no state
 * of their own. Room trouble centres on explication(), which picks specific advice where it has
 * some and otherwise hands over to more general texts; etatLu() reuses it for the states that have
 * no short wording.
 */
#include "app/Panneau/TextesPanneau.hpp"

#include "app/Etat/Texte.hpp"
#include "app/Etat/TextesPieces.hpp"
#include "app/Etat/TextesSalles.hpp"
#include "app/Etat/TextesSources.hpp"
#include "app/Etat/TextesStatistiques.hpp"

#include "RevisionConstruction.hpp"

namespace Auralin::Texte {

namespace {

using Raison = AuralinAirPlay::RaisonNonPriseEnCharge;

// Shared by three paths of explication(): an access requirement, an error carrying the same
// reason, and a refused access or pairing on a Home device.
std::string refusMaison(const std::string& nom) {
    return t("%@ doesn’t accept this Mac. In Home, set speaker access to “Anyone on the same network”.", {nom});
}

// Every kind but autre counts, so a kind added to GenrePiece later gets the Home advice unless it
// is excluded here.
bool genreMaison(GenrePiece genre) {
    return genre != GenrePiece::autre;
}

} // namespace

std::string ouvrir(AppSuivie app) {
    return t("Open %@", {nom(app)});
}

std::string nonInstallee(AppSuivie app) {
    return t("%@ isn’t installed", {nom(app)});
}

std::string destination(const ReglageTouches& reglage) {
    // The names are optional: a single room without one reads "Saved room", and an empty list goes
    // on to the count with 0.
    if (reglage.noms.size() == 1) return reglage.noms.front().value_or(t("Saved room"));
    return nombreDePieces(static_cast<std::int64_t>(reglage.noms.size()));
}

std::optional<std::string> version() {
    return version(AURALIN_VERSION, AURALIN_CONSTRUCTION);
}

std::optional<std::string> version(std::string_view courte, std::string_view construction) {
    if (courte.empty() || construction.empty()) return std::nullopt;
    return t("Version %@ (%@)", {std::string(courte), std::string(construction)});
}

std::string repris(Mentions::Reprise reprise, const std::string& nom) {
    using R = Mentions::Reprise;
    switch (reprise) {
    case R::fenetres: return t("Auralin draws its windows and its tray icon with %@.", {nom});
    case R::encodageAudio: return t("Auralin encodes Apple Lossless audio with %@.", {nom});
    case R::conversionFrequences: return t("Auralin converts sample rates with %@.", {nom});
    case R::chiffrement: return t("Auralin encrypts, pairs and checks updates with %@.", {nom});
    case R::reseauEtMinuteries: return t("Auralin’s network and timers run on %@.", {nom});
    case R::comparaisonTextes: return t("Auralin compares and counts text with %@.", {nom});
    case R::decouverteEnceintes: return t("Auralin finds your speakers with %@.", {nom});
    case R::captureSon: return t("Auralin captures the music app’s sound through %@.", {nom});
    case R::lecteursDBus: return t("Auralin talks to music players over D-Bus with %@.", {nom});
    case R::reglages: return t("Auralin reads and writes its settings with %@.", {nom});
    case R::telechargements: return t("Auralin downloads artwork and updates with %@.", {nom});
    case R::ecritureMessages: return t("Auralin writes its network messages and logs with %@.", {nom});
    case R::touchesVolume: return t("Auralin listens to the volume keys with %@.", {nom});
    }
    return {};
}

std::string echecCapture(const EchecCapture& echec, const std::optional<std::string>& source) {
    const ErreurCapture* tap = echec.erreurTap();
    // A failure without a tap error is reported as a format problem, and source plays no part in
    // it.
    if (!tap) return t("Auralin can’t send this audio format to your speakers.");
    switch (tap->cas()) {
    case ErreurCapture::Cas::creationTap:
        return t("macOS isn’t letting Auralin capture audio. Turn on Auralin in System Settings > Privacy & "
                 "Security > Screen & System Audio Recording.");
    case ErreurCapture::Cas::aucunCycle:
        // The one case that names the source; without one, a translated "the app" fills the
        // sentence.
        return t("Auralin isn’t receiving sound from %@. Check the permission in System Settings > Privacy & "
                 "Security > Screen & System Audio Recording.",
                 {source.value_or(t("the app"))});
    default:
        return t("Auralin can’t capture the app’s sound.");
    }
}

std::optional<std::string> explication(const Piece& piece, const std::optional<std::string>& nom) {
    // The caller's name wins over the room's own, which lets donneesTuile() pass a cleaned one;
    // the last resort is "Saved room".
    const std::string nomMontre = nom.value_or(piece.nom.value_or(t("Saved room")));
    switch (piece.etat.cas()) {
    case EtatPiece::Cas::eteinte:
    case EtatPiece::Cas::connexion:
    case EtatPiece::Cas::allumee:
        return std::nullopt;
    case EtatPiece::Cas::nonPriseEnCharge: {
        // Dereferenced without a test: this relies on exigence() being set whenever the case is
        // nonPriseEnCharge, as erreur() must be for the error case below.
        const auto& exigence = *piece.etat.exigence();
        switch (exigence.cas()) {
        case AuralinAirPlay::ExigenceAcces::Cas::aucune:
            return t("Not supported.");
        case AuralinAirPlay::ExigenceAcces::Cas::codeAffiche:
            return t("Requires a code shown on screen.");
        case AuralinAirPlay::ExigenceAcces::Cas::motDePasse:
            return t("Protected by a password.");
        case AuralinAirPlay::ExigenceAcces::Cas::nonPriseEnCharge:
            // The Home restriction has its own remedy, so it is caught before the general reason
            // text, which needs raison() to be present.
            if (exigence.raison() == Raison::accesRestreintMaison) return refusMaison(nomMontre);
            return raison(*exigence.raison());
        }
        return std::nullopt;
    }
    case EtatPiece::Cas::erreur:
        break;
    }
    const ErreurPiece& erreur = *piece.etat.erreur();
    switch (erreur.cas()) {
    case ErreurPiece::Cas::nonPriseEnCharge:
        if (erreur.raison() == Raison::accesRestreintMaison) return refusMaison(nomMontre);
        break;
    case ErreurPiece::Cas::accesRefuse:
    case ErreurPiece::Cas::appairageRefuse:
        // The speaker access setting is advised only for Home kinds; a refusal by any other kind
        // gets the general error text at the end.
        if (genreMaison(piece.genre)) return refusMaison(nomMontre);
        break;
    case ErreurPiece::Cas::pareFeu:
        return t("%@ isn’t responding. Your Mac’s firewall may be blocking Auralin: check System Settings > "
                 "Network > Firewall.",
                 {nomMontre});
    default:
        break;
    }
    // Qualified because the local variable erreur hides the function of that name.
    return Texte::erreur(erreur);
}

std::string volumeRefuse(const ErreurPiece& erreur) {
    return t("Volume not changed. %@", {erreurDeVolume(erreur)});
}

std::string statistiques(const std::optional<StatistiquesPiece>& s) {
    // The parameter is called s because naming it statistiques would hide the two-argument
    // overload called below.
    if (!s) return t("No packets sent yet");
    return statistiques(s->paquetsEnvoyes, s->tauxReemission);
}

std::string etatLu(const Piece& piece) {
    switch (piece.etat.cas()) {
    case EtatPiece::Cas::eteinte:
        // Tested before vue: a room waiting for music is read as such even when it is not on the
        // network.
        if (piece.aReprendre) return t("Off, waiting for music");
        return piece.vue ? t("Off") : t("Off, not on the network");
    case EtatPiece::Cas::connexion:
        return t("Connecting…");
    case EtatPiece::Cas::allumee:
        return piece.volume ? t("On, volume %@", {pourcentage(*piece.volume)}) : t("On");
    case EtatPiece::Cas::erreur:
    case EtatPiece::Cas::nonPriseEnCharge:
        break;
    }
    // Passing no name makes the sentence use piece.nom, so a caller wanting a cleaned name must
    // put it in the piece first.
    return explication(piece, std::nullopt).value_or(std::string());
}

} // namespace Auralin::Texte
