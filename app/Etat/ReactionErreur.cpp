/*
 * Turns a sender's error into one line of French advice and a retry flag. `reaction` looks at the
 * error's case first: the two cases that carry a payload, a reason or a cause of loss, get their
 * text from it, and the rest go through the `conseil` overload keyed by case. Nothing here keeps
 * state between calls.
 */
#include "app/Etat/ReactionErreur.hpp"

namespace Auralin {

namespace {

using AuralinAirPlay::ErreurAirPlay;

// The advice for the cases whose advice does not depend on a payload. Those that named the other desktop
// system's settings are worded for Linux (docs/linux.md).
std::string conseil(ErreurAirPlay::Cas cas) {
    using Cas = ErreurAirPlay::Cas;
    switch (cas) {
    case Cas::erreurInterne: return "erreur interne de l'enceinte (500) : voir sdk.log";
    // These three share one advice, which sends the reader to the log for the details.
    case Cas::reponseInattendue:
    case Cas::messageIllisible:
    case Cas::chiffrement: return "échange refusé ou illisible : voir sdk.log";
    case Cas::audio: return "format du son refusé par l'envoi";
    case Cas::etatInvalide: return "demande hors du cycle de l'envoi";
    case Cas::reseau:
        return "erreur réseau ; si la découverte échoue, avahi-daemon ne tourne pas ou le pare-feu bloque "
               "mDNS";
    case Cas::introuvable:
        return "pas vue sur le réseau ; avahi-daemon arrêté, ou mDNS bloqué par le pare-feu de cet "
               "ordinateur ?";
    case Cas::connexionRefusee: return "l'enceinte refuse la connexion";
    case Cas::connexionPerdue: return "connexion coupée par l'enceinte (prise par un autre émetteur ?)";
    case Cas::delaiDepasse: return "l'enceinte ne répond pas à temps";
    case Cas::occupee: return "l'enceinte est prise par un autre émetteur";
    case Cas::appairageRefuse: return "appairage refusé par l'enceinte";
    case Cas::codeRequis: return "Apple TV à code : pas pris en charge";
    case Cas::motDePasseRequis: return "enceinte protégée par un mot de passe : pas pris en charge";
    case Cas::accesRefuse: return "l'enceinte refuse l'accès (403) : accès restreint dans Maison ?";
    case Cas::volumeIllisible:
        return "volume de l'enceinte illisible : le SDK ne le règle pas (il ne pourrait pas le remettre), "
               "pièce laissée éteinte";
    case Cas::volumeNonApplique: return "volume acquitté par l'enceinte sans être appliqué";
    case Cas::reseauLocalRefuse:
        return "le système refuse l'accès au réseau local à Auralin (réglages de confidentialité et de "
               "pare-feu de cet ordinateur)";
    case Cas::pareFeu:
        return "aucune demande de temps de l'enceinte depuis le SETUP : le pare-feu de cet ordinateur bloque "
               "probablement ses paquets";
    case Cas::annulee: return "annulé (éteinte pendant l'allumage ?)";
    // `reaction` answers these two from their payload before it would call this overload, so they
    // have no wording here.
    case Cas::nonPrisEnCharge:
    case Cas::sessionPerdue: break;
    }
    // A case added to the enumeration without an entry above would also end here, with empty
    // advice.
    return {};
}

std::string conseil(ErreurAirPlay::CausePerte cause) {
    switch (cause) {
    case ErreurAirPlay::CausePerte::fermeeParEnceinte:
        return "l'enceinte a mis fin à la lecture, reprise par un autre appareil : jamais rallumée par "
               "Auralin d'elle-même";
    case ErreurAirPlay::CausePerte::sansReponse:
        return "l'enceinte ne répond plus (éteinte, hors de portée du Wi-Fi ?)";
    // Leaves the switch for the sentence below, which also serves a value not listed here: unlike
    // the other overload, this one never returns an empty text.
    case ErreurAirPlay::CausePerte::coupureReseau: break;
    }
    return "liaison coupée de notre côté (réseau de cet ordinateur)";
}

} // namespace

ReactionErreur reaction(const ErreurAirPlay& erreur) {
    switch (erreur.cas()) {
    case ErreurAirPlay::Cas::nonPrisEnCharge:
        return {"non pris en charge : " + std::string(AuralinAirPlay::description(erreur.raison())), false};
    // The cause is read only under this case, as the reason is only under the one above.
    case ErreurAirPlay::Cas::sessionPerdue: return {conseil(erreur.cause()), false};
    // The flag comes from the case alone: `introuvable` gives true, while `delaiDepasse` or
    // `occupee` gives false.
    default: return {conseil(erreur.cas()), erreur.cas() == ErreurAirPlay::Cas::introuvable};
    }
}

} // namespace Auralin
