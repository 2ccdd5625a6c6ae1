/*
 * Reduces a sender's error to what a room can show, then derives a stable code, an access verdict
 * and a hash from it. `depuis` is the way in from the sender: it maps each case and sends the two
 * that carry a payload through their own factories. The code and the hash start from the case and
 * add whichever payload is present.
 */
#include "app/Etat/ErreurPiece.hpp"

#include "app/Etat/Acces.hpp"

#include "airplay/Contrat/NomsDeCas.hpp"
#include "fondation/Hachage.hpp"

#include <array>
#include <string_view>

namespace Auralin {

namespace {

// Indexed by the position of the case: `sessionPerdue` is at position 16 in the enum, so its name
// must be entry 16 here.
constexpr std::array<std::string_view, 20> nomsDesCas{
    "introuvable",      "connexionRefusee", "accesRefuse",       "connexionPerdue",   "delaiDepasse",
    "occupee",          "appairageRefuse",  "codeRequis",        "motDePasseRequis",  "erreurInterne",
    "echangeIllisible", "nonPriseEnCharge", "volumeIllisible",   "volumeNonApplique", "reseauLocalRefuse",
    "pareFeu",          "sessionPerdue",    "lectureImpossible", "interne",           "reseau",
};
// Compares the counts only: a case added without its name stops the build, but two swapped names
// would still compile, so the order is kept by hand.
static_assert(nomsDesCas.size() == AuralinAirPlay::nombreDeCas<ErreurPiece::Cas::reseau>);

} // namespace

ErreurPiece ErreurPiece::nonPriseEnCharge(RaisonNonPriseEnCharge raison) noexcept {
    ErreurPiece erreur(Cas::nonPriseEnCharge);
    erreur.raison_ = raison;
    return erreur;
}

ErreurPiece ErreurPiece::sessionPerdue(CausePerte cause) noexcept {
    ErreurPiece erreur(Cas::sessionPerdue);
    erreur.cause_ = cause;
    return erreur;
}

std::optional<ErreurPiece> ErreurPiece::depuis(const AuralinAirPlay::ErreurAirPlay& erreur) noexcept {
    using Source = AuralinAirPlay::ErreurAirPlay::Cas;
    // Made in place: a copied temporary's empty payloads read as uninitialised to the optimiser.
    const auto piece = [](Cas cas) { return std::optional<ErreurPiece>(std::in_place, cas); };
    // There is no `default`, so a compiler that warns on switches can point at an unmapped sender
    // case; at run time such a case would reach the final nullopt and the room would show no
    // error.
    switch (erreur.cas()) {
    case Source::erreurInterne: return piece(Cas::erreurInterne);
    // Different sender failures fold into one room case here and just below; the distinction
    // between them is lost from `code()`.
    case Source::reponseInattendue:
    case Source::audio: return piece(Cas::lectureImpossible);
    case Source::messageIllisible:
    case Source::chiffrement: return piece(Cas::echangeIllisible);
    case Source::nonPrisEnCharge: return nonPriseEnCharge(erreur.raison());
    case Source::sessionPerdue: return sessionPerdue(erreur.cause());
    case Source::etatInvalide: return piece(Cas::interne);
    case Source::reseau: return piece(Cas::reseau);
    case Source::introuvable: return piece(Cas::introuvable);
    case Source::connexionRefusee: return piece(Cas::connexionRefusee);
    case Source::connexionPerdue: return piece(Cas::connexionPerdue);
    case Source::delaiDepasse: return piece(Cas::delaiDepasse);
    case Source::occupee: return piece(Cas::occupee);
    case Source::appairageRefuse: return piece(Cas::appairageRefuse);
    case Source::codeRequis: return piece(Cas::codeRequis);
    case Source::motDePasseRequis: return piece(Cas::motDePasseRequis);
    case Source::accesRefuse: return piece(Cas::accesRefuse);
    case Source::volumeIllisible: return piece(Cas::volumeIllisible);
    case Source::volumeNonApplique: return piece(Cas::volumeNonApplique);
    case Source::reseauLocalRefuse: return piece(Cas::reseauLocalRefuse);
    case Source::pareFeu: return piece(Cas::pareFeu);
    case Source::annulee: break;
    }
    return std::nullopt;
}

std::string ErreurPiece::code() const {
    std::string code(nomsDesCas[static_cast<std::size_t>(cas_)]);
    // The factories set at most one payload, so the order of these two tests does not matter. A
    // `sessionPerdue` built with the plain constructor has no cause and gives just
    // "sessionPerdue".
    if (raison_) return code + "." + std::string(AuralinAirPlay::valeurBrute(*raison_));
    if (cause_) return code + "." + std::string(AuralinAirPlay::ErreurAirPlay::valeurBrute(*cause_));
    return code;
}

bool ErreurPiece::refusDAcces() const noexcept {
    // The qualified call is needed: inside this method the bare name finds the member and hides
    // the free function that judges a reason.
    return cas_ == Cas::accesRefuse || cas_ == Cas::appairageRefuse ||
           (raison_ && Auralin::refusDAcces(*raison_));
}

// Feeds the same fields that `==` compares, so equal errors hash alike; an absent payload adds
// nothing.
std::size_t ErreurPiece::hache() const noexcept {
    Hacheur hacheur;
    hacheur.ajoute(static_cast<int>(cas_));
    if (raison_) hacheur.ajoute(static_cast<int>(*raison_));
    if (cause_) hacheur.ajoute(static_cast<int>(*cause_));
    return hacheur.valeur();
}

} // namespace Auralin
