/*
 * Builds the errors of the sender and derives from each its sentence, its code, its technical
 * detail and its hash. Three constant tables, indexed by enumerator value, supply names and texts.
 * A factory picks the case and its payload, then the constructor composes the sentence once. The
 * later methods switch on the same case to decide which payload counts, so a new case needs a
 * table row and a look at each switch.
 */
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include "airplay/Contrat/NomsDeCas.hpp"
#include "fondation/Hachage.hpp"

#include <array>

namespace AuralinAirPlay {

namespace {

// A case's raw name and its text, in declaration order.
struct NomEtTexte {
    // Appears in code() and is what the lookups by raw name match against, so renaming one changes
    // published codes and stops old names from being found.
    std::string_view nom;
    std::string_view texte;
};

// The text is the clause that nonPrisEnCharge puts into its sentence.
constexpr std::array raisons{
    NomEtTexte{"accesRestreintMaison", "l'accès est réservé à certaines personnes dans l'app Maison"},
    NomEtTexte{"accesUtilisateurCourant", "l'accès est réservé à l'utilisateur courant de l'appareil"},
    NomEtTexte{"chiffrementRSA", "l'appareil exige le chiffrement RSA de l'ancien protocole AirPlay"},
    NomEtTexte{"chiffrementFairPlayOuMFi", "l'appareil exige un chiffrement FairPlay ou MFi"},
    NomEtTexte{"airPlay1Seul", "l'appareil ne parle qu'AirPlay 1"},
    NomEtTexte{"appairageFairPlayOuMFi", "l'appareil exige un appairage FairPlay ou MFi"},
};
// Checks the length only: two swapped rows would still compile and exchange their texts.
static_assert(raisons.size() == nombreDeCas<RaisonNonPriseEnCharge::appairageFairPlayOuMFi>);

// Whole sentences, since the constructor copies them unchanged for sessionPerdue.
constexpr std::array causes{
    NomEtTexte{"fermeeParEnceinte",
               "L'enceinte a mis fin à la lecture : un autre appareil l'a peut-être prise."},
    NomEtTexte{"sansReponse", "L'enceinte ne répond plus."},
    NomEtTexte{"coupureReseau", "La liaison avec l'enceinte a été coupée."},
};
static_assert(causes.size() == nombreDeCas<ErreurAirPlay::CausePerte::coupureReseau>);

// The text is the case's sentence, empty where the sentence depends on the payload. The two that named
// Apple's system are worded for a Linux desktop (docs/linux.md).
constexpr std::array tousLesCas{
    NomEtTexte{"introuvable", "Enceinte introuvable sur le réseau."},
    NomEtTexte{"connexionRefusee", "L'enceinte a refusé la connexion."},
    NomEtTexte{"connexionPerdue", "La connexion avec l'enceinte a été coupée."},
    NomEtTexte{"delaiDepasse", "L'enceinte ne répond pas."},
    NomEtTexte{"occupee", "L'enceinte est utilisée par un autre appareil."},
    NomEtTexte{"appairageRefuse", "L'enceinte a refusé l'appairage."},
    NomEtTexte{"codeRequis", "Saisissez le code affiché sur l'écran de l'appareil."},
    NomEtTexte{"motDePasseRequis",
               "Cette enceinte est protégée par un mot de passe, ce qui n'est pas pris en charge."},
    NomEtTexte{"accesRefuse", "L'enceinte a refusé l'accès."},
    NomEtTexte{"erreurInterne", "L'enceinte a rencontré une erreur interne."},
    NomEtTexte{"reponseInattendue", ""},
    NomEtTexte{"messageIllisible", "Réponse illisible de l'enceinte."},
    NomEtTexte{"chiffrement", "Échec du canal chiffré avec l'enceinte."},
    NomEtTexte{"nonPrisEnCharge", ""},
    NomEtTexte{
        "volumeIllisible",
        "L'enceinte n'annonce pas son volume : il n'est pas réglé, faute de pouvoir le remettre ensuite."},
    NomEtTexte{"volumeNonApplique", "L'enceinte n'a pas appliqué le volume demandé."},
    NomEtTexte{"reseauLocalRefuse",
               "Le système refuse l'accès au réseau local : autorisez-le dans les réglages "
               "de confidentialité et de pare-feu de cet ordinateur."},
    NomEtTexte{"pareFeu", "Un pare-feu semble empêcher l'enceinte de joindre cet ordinateur : vérifiez les "
                          "réglages du pare-feu."},
    NomEtTexte{"sessionPerdue", ""},
    NomEtTexte{"audio", "Échec de la préparation du son."},
    NomEtTexte{"etatInvalide", "Opération impossible dans l'état actuel de l'envoi."},
    NomEtTexte{"annulee", "Opération annulée."},
    NomEtTexte{"reseau", "Erreur réseau."},
};
// A case declared after reseau must also replace it here, along with gaining its row.
static_assert(tousLesCas.size() == nombreDeCas<ErreurAirPlay::Cas::reseau>);

// Relies on enumerators numbered from 0 without gaps, in table order. `valeur` must be a declared
// case, because the index is not checked. The reference points into a constant table, so views
// taken from it stay valid.
template <typename Enumeration, std::size_t N>
const NomEtTexte& ligne(const std::array<NomEtTexte, N>& table, Enumeration valeur) noexcept {
    return table[static_cast<std::size_t>(valeur)];
}

} // namespace

std::string_view valeurBrute(RaisonNonPriseEnCharge raison) noexcept {
    return ligne(raisons, raison).nom;
}

// Uses the same column as valeurBrute, so both directions share one list of names.
std::optional<RaisonNonPriseEnCharge> raisonDepuisValeurBrute(std::string_view texte) noexcept {
    return casNomme<RaisonNonPriseEnCharge>(raisons, texte, &NomEtTexte::nom);
}

// A lower-case clause without a full stop: the constructor adds the opening words and the stop.
std::string_view description(RaisonNonPriseEnCharge raison) noexcept {
    return ligne(raisons, raison).texte;
}

// The flag wins over the error: a delaiDepasse with the flag set gives fermeeParEnceinte, and
// without it sansReponse. Every other error without the flag counts as coupureReseau.
ErreurAirPlay::CausePerte ErreurAirPlay::causePerte(const ErreurAirPlay& echec, bool fermeeParLEnceinte) noexcept {
    if (fermeeParLEnceinte) return CausePerte::fermeeParEnceinte;
    return echec.cas() == Cas::delaiDepasse ? CausePerte::sansReponse : CausePerte::coupureReseau;
}

std::string_view ErreurAirPlay::valeurBrute(CausePerte cause) noexcept {
    return ligne(causes, cause).nom;
}

std::optional<ErreurAirPlay::CausePerte> ErreurAirPlay::causeDepuisValeurBrute(std::string_view texte) noexcept {
    return casNomme<CausePerte>(causes, texte, &NomEtTexte::nom);
}

// The switch reads the members, not the parameters, because `texte` has already been moved from
// when the body runs.
ErreurAirPlay::ErreurAirPlay(Cas cas, std::string texte, int statut, RaisonNonPriseEnCharge raison,
                             CausePerte cause)
    : cas_(cas), texte_(std::move(texte)), statut_(statut), raison_(raison), cause_(cause) {
    switch (cas_) {
    case Cas::reponseInattendue:
        // Status 404 with the text "SETUP" gives "Réponse inattendue de l'enceinte (404 à
        // SETUP).".
        description_ = "Réponse inattendue de l'enceinte (" + std::to_string(statut_) + " à " + texte_ + ").";
        break;
    case Cas::nonPrisEnCharge:
        description_ = "Non pris en charge : " + std::string(AuralinAirPlay::description(raison_)) + ".";
        break;
    case Cas::sessionPerdue:
        description_ = ligne(causes, cause_).texte;
        break;
    default:
        // The empty sentences in the table belong to the three cases handled above, so none is
        // copied here.
        description_ = ligne(tousLesCas, cas_).texte;
    }
}

// Keeps the method's name only; the sentence does not show it, but detailTechnique does.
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
    // The empty text, the 0 and the default reason only fill the positions before `cause`; nothing
    // reads them for this case.
    return ErreurAirPlay(Cas::sessionPerdue, {}, 0, {}, cause);
}
ErreurAirPlay ErreurAirPlay::audio(std::string quoi) { return ErreurAirPlay(Cas::audio, std::move(quoi)); }
ErreurAirPlay ErreurAirPlay::etatInvalide(std::string quoi) {
    return ErreurAirPlay(Cas::etatInvalide, std::move(quoi));
}
ErreurAirPlay ErreurAirPlay::reseau(std::string quoi) { return ErreurAirPlay(Cas::reseau, std::move(quoi)); }

// Has no branch for success: a 200 would become reponseInattendue, so callers must pass only
// statuses they count as failures. The method's name is kept for 500 and unlisted statuses, and
// dropped for 401, 403 and 453.
ErreurAirPlay ErreurAirPlay::depuisStatut(int statut, std::string_view methode) {
    switch (statut) {
    case 401: return motDePasseRequis();
    case 403: return accesRefuse();
    case 453: return occupee();
    case 500: return erreurInterne(std::string(methode));
    default: return reponseInattendue(statut, std::string(methode));
    }
}

// The case's name, followed by a dot and the payload where one matters: "reponseInattendue.404",
// "nonPrisEnCharge.airPlay1Seul" or "sessionPerdue.sansReponse".
std::string ErreurAirPlay::code() const {
    std::string code(ligne(tousLesCas, cas_).nom);
    switch (cas_) {
    case Cas::reponseInattendue: return code + "." + std::to_string(statut_);
    // Needs the namespace in front, as the class's own valeurBrute, which takes a CausePerte,
    // hides this one.
    case Cas::nonPrisEnCharge: return code + "." + std::string(AuralinAirPlay::valeurBrute(raison_));
    case Cas::sessionPerdue: return code + "." + std::string(valeurBrute(cause_));
    default: return code;
    }
}

// Gives the text that the sentence leaves out. reponseInattendue has none here because its
// sentence already shows both status and text.
std::optional<std::string> ErreurAirPlay::detailTechnique() const {
    switch (cas_) {
    case Cas::messageIllisible:
    case Cas::chiffrement:
    case Cas::audio:
    case Cas::etatInvalide:
    case Cas::reseau: return texte_;
    // The number is written out because the erreurInterne factory stores no status.
    case Cas::erreurInterne: return "500 à " + texte_;
    default: return std::nullopt;
    }
}

// Mixes in the case, then only the payload that case uses. Cases under default carry none, so two
// errors of such a case hash alike. Whatever counts for equality must stay consistent with this
// choice: equal errors have to feed equal values.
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
