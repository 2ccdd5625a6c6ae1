/*
 * Describes the application's rooms, from single words to the full line of a room. `ligne` gathers
 * the pieces: it calls `nom`, `genre` and `etat`, and `etat` goes on to `erreur` for a failure or
 * to `acces` for a speaker that isn't supported. A volume error takes another path, through
 * `erreurDeVolume`, since it is held apart from the room's state. The summaries of the rooms that
 * are on are left to the functions of the same name that take plain names.
 */
#include "app/Etat/TextesSalles.hpp"

#include "app/Etat/Texte.hpp"
#include "app/Etat/TextesFixes.hpp"
#include "app/Etat/TextesPieces.hpp"

namespace Auralin::Texte {

using CausePerte = ErreurPiece::CausePerte;

std::string nom(const Piece& piece) {
    return piece.nom ? *piece.nom : pieceSansNom();
}

std::string genre(GenrePiece genre) {
    switch (genre) {
    case GenrePiece::homePod:
        return t("HomePod");
    case GenrePiece::paire:
        return t("pair");
    case GenrePiece::appleTV:
        return t("Apple TV");
    case GenrePiece::autre:
        break;
    }
    return t("speaker");
}

std::string etat(const EtatPiece& etat) {
    switch (etat.cas()) {
    case EtatPiece::Cas::eteinte:
        return t("off");
    case EtatPiece::Cas::connexion:
        return t("connecting");
    case EtatPiece::Cas::allumee:
        return t("on");
    case EtatPiece::Cas::erreur:
        // The state must hold an error in this case and, below, a demand in the unsupported one:
        // both are dereferenced untested.
        return t("error: %@", {erreur(*etat.erreur())});
    case EtatPiece::Cas::nonPriseEnCharge:
        break;
    }
    return t("not supported: %@", {acces(*etat.exigence())});
}

std::string erreur(const ErreurPiece& erreur) {
    using Cas = ErreurPiece::Cas;
    switch (erreur.cas()) {
    case Cas::introuvable:
        return t("Not found on the network.");
    case Cas::connexionRefusee:
        return t("The speaker isn’t responding right now.");
    case Cas::accesRefuse:
        return t("The speaker refused access.");
    case Cas::connexionPerdue:
        return t("The connection was lost.");
    case Cas::delaiDepasse:
        return t("The speaker isn’t responding.");
    case Cas::occupee:
        return t("The speaker is in use by another device.");
    case Cas::appairageRefuse:
        return t("The speaker refused pairing.");
    case Cas::codeRequis:
        return t("A code shown on screen is required.");
    case Cas::motDePasseRequis:
        return t("Protected by a password.");
    case Cas::erreurInterne:
        return t("The speaker ran into an internal error.");
    case Cas::echangeIllisible:
        return t("The speaker’s reply wasn’t understood.");
    case Cas::volumeIllisible:
        return t("The room wasn’t turned on: the speaker doesn’t report its volume, so Auralin can’t set it.");
    case Cas::volumeNonApplique:
        return t("The room wasn’t turned on: the speaker didn’t apply the volume.");
    case Cas::reseauLocalRefuse:
        return t("Local network access is blocked: allow Auralin in System Settings > Privacy & Security > "
                 "Local Network.");
    case Cas::pareFeu:
        return t("No reply from the speaker: your Mac’s firewall may be blocking Auralin (System Settings > "
                 "Network > Firewall).");
    case Cas::lectureImpossible:
        return t("Auralin couldn’t start playback on this speaker.");
    case Cas::interne:
        return t("Auralin internal error.");
    case Cas::reseau:
        return t("Network error.");
    case Cas::nonPriseEnCharge:
        return raison(*erreur.raison());
    case Cas::sessionPerdue:
        break;
    }
    // Only a lost session gets this far, and it must carry its cause, dereferenced here. A network
    // cut falls through to the last sentence.
    switch (*erreur.cause()) {
    case CausePerte::fermeeParEnceinte:
        return t("Taken over by another device.");
    case CausePerte::sansReponse:
        return t("The speaker stopped responding.");
    case CausePerte::coupureReseau:
        break;
    }
    return t("The connection to the speaker was cut.");
}

// `erreur` words the two volume cases as a room that wasn't turned on, and `lectureImpossible` as
// a playback that didn't start. Here the volume was being set, so these three get their own
// sentences and the rest go back to `erreur`.
std::string erreurDeVolume(const ErreurPiece& e) {
    switch (e.cas()) {
    case ErreurPiece::Cas::lectureImpossible:
        return t("The speaker refused the volume.");
    case ErreurPiece::Cas::volumeNonApplique:
        return t("The speaker didn’t apply the volume.");
    case ErreurPiece::Cas::volumeIllisible:
        return t("The speaker doesn’t report its volume, so Auralin can’t set it.");
    default:
        return erreur(e);
    }
}

std::string action(ActionPiece) {
    return t("Open Home");
}

std::string resume(const ResumePieces& resume) {
    // The parameter hides the function's name, hence the qualified call; the span picks the
    // overload for plain names and copies none of them.
    return Texte::resume(std::span<const std::optional<std::string>>(resume.allumees));
}

std::string pieces(const ResumePieces& resume) {
    return Texte::pieces(std::span<const std::optional<std::string>>(resume.allumees));
}

// After the state, each part is added only when it applies, in a fixed order, with its own
// separator. A room that is on at 0.4, with a `volumeNonApplique` volume error and no action,
// reads "Salon (pair) — on · 40% (volume refused: The speaker didn’t apply the volume.)".
std::string ligne(const Piece& piece) {
    auto texte = nom(piece) + " (" + genre(piece.genre) + ") — " + etat(piece.etat);
    if (!piece.vue) texte += t(", not seen");
    if (piece.aReprendre) texte += t(", to resume");
    if (piece.volume) texte += " · " + pourcentage(*piece.volume);
    if (piece.erreurVolume) texte += " (" + t("volume refused: %@", {erreurDeVolume(*piece.erreurVolume)}) + ")";
    if (const auto suite = piece.action()) texte += " — " + action(*suite);
    return texte;
}

} // namespace Auralin::Texte
