#include "airplay/Contrat/ErreurAirPlay.hpp"

#include "airplay/Contrat/NomsDeCas.hpp"
#include "fondation/Hachage.hpp"

#include <array>

namespace AuralinAirPlay {

namespace {

constexpr std::array<std::string_view, 6> raisonsBrutes{
    "accesRestreintMaison", "accesUtilisateurCourant", "chiffrementRSA",
    "chiffrementFairPlayOuMFi", "airPlay1Seul", "appairageFairPlayOuMFi"};

constexpr std::array<std::string_view, 6> raisonsClauses{
    "l'accès est réservé à certaines personnes dans l'app Maison",
    "l'accès est réservé à l'utilisateur courant de l'appareil",
    "l'appareil exige le chiffrement RSA de l'ancien protocole AirPlay",
    "l'appareil exige un chiffrement FairPlay ou MFi",
    "l'appareil ne parle qu'AirPlay 1",
    "l'appareil exige un appairage FairPlay ou MFi"};

constexpr std::array<std::string_view, 3> causesBrutes{"fermeeParEnceinte", "sansReponse", "coupureReseau"};

constexpr std::array<std::string_view, 3> causesPhrases{
    "L'enceinte a mis fin à la lecture : un autre appareil l'a peut-être prise.",
    "L'enceinte ne répond plus.",
    "La liaison avec l'enceinte a été coupée."};

constexpr std::array<std::string_view, 23> nomsDesCas{
    "introuvable", "connexionRefusee", "connexionPerdue", "delaiDepasse", "occupee", "appairageRefuse",
    "codeRequis", "motDePasseRequis", "accesRefuse", "erreurInterne", "reponseInattendue",
    "messageIllisible", "chiffrement", "nonPrisEnCharge", "volumeIllisible", "volumeNonApplique",
    "reseauLocalRefuse", "pareFeu", "sessionPerdue", "audio", "etatInvalide", "annulee", "reseau"};

// Sentences of the cases whose sentence does not depend on the payload (empty where it does).
// The two that named Apple's system are worded for a Linux desktop (docs/linux.md).
constexpr std::array<std::string_view, 23> phrasesFixes{
    "Enceinte introuvable sur le réseau.",
    "L'enceinte a refusé la connexion.",
    "La connexion avec l'enceinte a été coupée.",
    "L'enceinte ne répond pas.",
    "L'enceinte est utilisée par un autre appareil.",
    "L'enceinte a refusé l'appairage.",
    "Saisissez le code affiché sur l'écran de l'appareil.",
    "Cette enceinte est protégée par un mot de passe, ce qui n'est pas pris en charge.",
    "L'enceinte a refusé l'accès.",
    "L'enceinte a rencontré une erreur interne.",
    "",
    "Réponse illisible de l'enceinte.",
    "Échec du canal chiffré avec l'enceinte.",
    "",
    "L'enceinte n'annonce pas son volume : il n'est pas réglé, faute de pouvoir le remettre ensuite.",
    "L'enceinte n'a pas appliqué le volume demandé.",
    "Le système refuse l'accès au réseau local : autorisez-le dans les réglages de confidentialité et de "
    "pare-feu de cet ordinateur.",
    "Un pare-feu semble empêcher l'enceinte de joindre cet ordinateur : vérifiez les réglages du pare-feu.",
    "",
    "Échec de la préparation du son.",
    "Opération impossible dans l'état actuel de l'envoi.",
    "Opération annulée.",
    "Erreur réseau."};

} // namespace

std::string_view valeurBrute(RaisonNonPriseEnCharge raison) noexcept {
    return raisonsBrutes[static_cast<std::size_t>(raison)];
}

std::optional<RaisonNonPriseEnCharge> raisonDepuisValeurBrute(std::string_view texte) noexcept {
    return casNomme<RaisonNonPriseEnCharge>(raisonsBrutes, texte);
}

std::string_view description(RaisonNonPriseEnCharge raison) noexcept {
    return raisonsClauses[static_cast<std::size_t>(raison)];
}

ErreurAirPlay::CausePerte ErreurAirPlay::causePerte(const ErreurAirPlay& echec, bool fermeeParLEnceinte) noexcept {
    if (fermeeParLEnceinte) return CausePerte::fermeeParEnceinte;
    return echec.cas() == Cas::delaiDepasse ? CausePerte::sansReponse : CausePerte::coupureReseau;
}

std::string_view ErreurAirPlay::valeurBrute(CausePerte cause) noexcept {
    return causesBrutes[static_cast<std::size_t>(cause)];
}

std::optional<ErreurAirPlay::CausePerte> ErreurAirPlay::causeDepuisValeurBrute(std::string_view texte) noexcept {
    return casNomme<CausePerte>(causesBrutes, texte);
}

ErreurAirPlay::ErreurAirPlay(Cas cas, std::string texte, int statut, RaisonNonPriseEnCharge raison,
                             CausePerte cause)
    : cas_(cas), texte_(std::move(texte)), statut_(statut), raison_(raison), cause_(cause) {
    switch (cas_) {
    case Cas::reponseInattendue:
        description_ = "Réponse inattendue de l'enceinte (" + std::to_string(statut_) + " à " + texte_ + ").";
        break;
    case Cas::nonPrisEnCharge:
        description_ = "Non pris en charge : " + std::string(AuralinAirPlay::description(raison_)) + ".";
        break;
    case Cas::sessionPerdue:
        description_ = causesPhrases[static_cast<std::size_t>(cause_)];
        break;
    default:
        description_ = phrasesFixes[static_cast<std::size_t>(cas_)];
    }
}

ErreurAirPlay ErreurAirPlay::erreurInterne(std::string methode) {
    return ErreurAirPlay(Cas::erreurInterne, std::move(methode));
}
ErreurAirPlay ErreurAirPlay::reponseInattendue(int statut, std::string methode) {
    return ErreurAirPlay(Cas::reponseInattendue, std::move(methode), statut);
}
ErreurAirPlay ErreurAirPlay::messageIllisible(std::string quoi) {
    return ErreurAirPlay(Cas::messageIllisible, std::move(quoi));
}
ErreurAirPlay ErreurAirPlay::chiffrement(std::string quoi) { return ErreurAirPlay(Cas::chiffrement, std::move(quoi)); }
ErreurAirPlay ErreurAirPlay::nonPrisEnCharge(RaisonNonPriseEnCharge raison) {
    return ErreurAirPlay(Cas::nonPrisEnCharge, {}, 0, raison);
}
ErreurAirPlay ErreurAirPlay::sessionPerdue(CausePerte cause) {
    return ErreurAirPlay(Cas::sessionPerdue, {}, 0, {}, cause);
}
ErreurAirPlay ErreurAirPlay::audio(std::string quoi) { return ErreurAirPlay(Cas::audio, std::move(quoi)); }
ErreurAirPlay ErreurAirPlay::etatInvalide(std::string quoi) {
    return ErreurAirPlay(Cas::etatInvalide, std::move(quoi));
}
ErreurAirPlay ErreurAirPlay::reseau(std::string quoi) { return ErreurAirPlay(Cas::reseau, std::move(quoi)); }

ErreurAirPlay ErreurAirPlay::depuisStatut(int statut, std::string_view methode) {
    switch (statut) {
    case 401: return motDePasseRequis();
    case 403: return accesRefuse();
    case 453: return occupee();
    case 500: return erreurInterne(std::string(methode));
    default: return reponseInattendue(statut, std::string(methode));
    }
}

std::string ErreurAirPlay::code() const {
    std::string code(nomsDesCas[static_cast<std::size_t>(cas_)]);
    switch (cas_) {
    case Cas::reponseInattendue: return code + "." + std::to_string(statut_);
    case Cas::nonPrisEnCharge: return code + "." + std::string(AuralinAirPlay::valeurBrute(raison_));
    case Cas::sessionPerdue: return code + "." + std::string(valeurBrute(cause_));
    default: return code;
    }
}

std::optional<std::string> ErreurAirPlay::detailTechnique() const {
    switch (cas_) {
    case Cas::messageIllisible:
    case Cas::chiffrement:
    case Cas::audio:
    case Cas::etatInvalide:
    case Cas::reseau: return texte_;
    case Cas::erreurInterne: return "500 à " + texte_;
    default: return std::nullopt;
    }
}

std::size_t ErreurAirPlay::hache() const noexcept {
    Auralin::Hacheur h;
    h.ajoute(static_cast<int>(cas_));
    switch (cas_) {
    case Cas::reponseInattendue: h.ajoute(statut_).ajoute(texte_); break;
    case Cas::nonPrisEnCharge: h.ajoute(AuralinAirPlay::valeurBrute(raison_)); break;
    case Cas::sessionPerdue: h.ajoute(valeurBrute(cause_)); break;
    case Cas::erreurInterne:
    case Cas::messageIllisible:
    case Cas::chiffrement:
    case Cas::audio:
    case Cas::etatInvalide:
    case Cas::reseau: h.ajoute(texte_); break;
    default: break;
    }
    return h.valeur();
}

} // namespace AuralinAirPlay
