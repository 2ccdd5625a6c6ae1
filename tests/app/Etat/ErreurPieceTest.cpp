/*
 * Checks how an error from the AirPlay sender becomes a room error and a reaction. A table pairs
 * each sender error with the room error expected from ErreurPiece::depuis and with the advice and
 * retry flag expected from reaction, and one test walks it while collecting the cases met, so that
 * a case left out of the table is noticed. The other tests fix what makes two room errors equal:
 * the case and its typed reason or cause count, the free text does not. They also fix the code
 * strings, which room errors count as a refusal of access, and the agreement of equality with
 * hashing.
 */
#include "app/Etat/ErreurPiece.hpp"
#include "app/Etat/ReactionErreur.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

using namespace Auralin;
using AuralinAirPlay::ErreurAirPlay;
using AuralinAirPlay::RaisonNonPriseEnCharge;
using E = ErreurAirPlay;
using P = ErreurPiece::Cas;
using Cause = ErreurAirPlay::CausePerte;

namespace {

// One sender error and what both conversions must give for it. The two are independent:
// reponseInattendue and messageIllisible share the same advice but give different room errors,
// lectureImpossible and echangeIllisible.
struct Ligne {
    E erreur;
    // Empty means that the sender error leaves no room error at all, which the table expects for
    // annulee alone.
    std::optional<ErreurPiece> piece;
    // Compared in full with the text the reaction returns, so a change of wording in the
    // application must be repeated here.
    std::string conseil;
    // The default lets rows omit the flag; introuvable is the one row that sets it, which matches
    // the single error tried twice when a room is turned on.
    bool reessaie = false;
};

// Every case of the sender's error, with each cause of a lost session and a reason of each kind.
std::vector<Ligne> table() {
    // Cases that carry a reason or a cause take several rows because the room error keeps that
    // detail: nonPrisEnCharge has two rows and sessionPerdue three.
    return {
        {E::erreurInterne("SETUP"), ErreurPiece(P::erreurInterne),
         "erreur interne de l'enceinte (500) : voir sdk.log"},
        {E::reponseInattendue(404, "RECORD"), ErreurPiece(P::lectureImpossible),
         "échange refusé ou illisible : voir sdk.log"},
        {E::messageIllisible("plist"), ErreurPiece(P::echangeIllisible),
         "échange refusé ou illisible : voir sdk.log"},
        {E::chiffrement("tag"), ErreurPiece(P::echangeIllisible),
         "échange refusé ou illisible : voir sdk.log"},
        {E::nonPrisEnCharge(RaisonNonPriseEnCharge::airPlay1Seul),
         ErreurPiece::nonPriseEnCharge(RaisonNonPriseEnCharge::airPlay1Seul),
         "non pris en charge : l'appareil ne parle qu'AirPlay 1"},
        {E::nonPrisEnCharge(RaisonNonPriseEnCharge::accesRestreintMaison),
         ErreurPiece::nonPriseEnCharge(RaisonNonPriseEnCharge::accesRestreintMaison),
         "non pris en charge : l'accès est réservé à certaines personnes dans l'app Maison"},
        {E::sessionPerdue(Cause::fermeeParEnceinte), ErreurPiece::sessionPerdue(Cause::fermeeParEnceinte),
         "l'enceinte a mis fin à la lecture, reprise par un autre appareil : jamais rallumée par Auralin "
         "d'elle-même"},
        {E::sessionPerdue(Cause::sansReponse), ErreurPiece::sessionPerdue(Cause::sansReponse),
         "l'enceinte ne répond plus (éteinte, hors de portée du Wi-Fi ?)"},
        {E::sessionPerdue(Cause::coupureReseau), ErreurPiece::sessionPerdue(Cause::coupureReseau),
         "liaison coupée de notre côté (réseau de cet ordinateur)"},
        {E::audio("format"), ErreurPiece(P::lectureImpossible), "format du son refusé par l'envoi"},
        {E::etatInvalide("pas démarré"), ErreurPiece(P::interne), "demande hors du cycle de l'envoi"},
        {E::reseau("Bonjour en échec : Daemon not running"), ErreurPiece(P::reseau),
         "erreur réseau ; si la découverte échoue, avahi-daemon ne tourne pas ou le pare-feu bloque mDNS"},
        {E::introuvable(), ErreurPiece(P::introuvable),
         "pas vue sur le réseau ; avahi-daemon arrêté, ou mDNS bloqué par le pare-feu de cet ordinateur ?",
         true},
        {E::connexionRefusee(), ErreurPiece(P::connexionRefusee), "l'enceinte refuse la connexion"},
        {E::connexionPerdue(), ErreurPiece(P::connexionPerdue),
         "connexion coupée par l'enceinte (prise par un autre émetteur ?)"},
        {E::delaiDepasse(), ErreurPiece(P::delaiDepasse), "l'enceinte ne répond pas à temps"},
        {E::occupee(), ErreurPiece(P::occupee), "l'enceinte est prise par un autre émetteur"},
        {E::appairageRefuse(), ErreurPiece(P::appairageRefuse), "appairage refusé par l'enceinte"},
        {E::codeRequis(), ErreurPiece(P::codeRequis), "Apple TV à code : pas pris en charge"},
        {E::motDePasseRequis(), ErreurPiece(P::motDePasseRequis),
         "enceinte protégée par un mot de passe : pas pris en charge"},
        {E::accesRefuse(), ErreurPiece(P::accesRefuse),
         "l'enceinte refuse l'accès (403) : accès restreint dans Maison ?"},
        {E::volumeIllisible(), ErreurPiece(P::volumeIllisible),
         "volume de l'enceinte illisible : le SDK ne le règle pas (il ne pourrait pas le remettre), pièce "
         "laissée éteinte"},
        {E::volumeNonApplique(), ErreurPiece(P::volumeNonApplique),
         "volume acquitté par l'enceinte sans être appliqué"},
        {E::reseauLocalRefuse(), ErreurPiece(P::reseauLocalRefuse),
         "le système refuse l'accès au réseau local à Auralin (réglages de confidentialité et de pare-feu de "
         "cet ordinateur)"},
        {E::pareFeu(), ErreurPiece(P::pareFeu),
         "aucune demande de temps de l'enceinte depuis le SETUP : le pare-feu de cet ordinateur bloque "
         "probablement ses paquets"},
        {E::annulee(), std::nullopt, "annulé (éteinte pendant l'allumage ?)"},
    };
}

// Runs both conversions on each row. The trace carries the sender's code, since a failure inside
// the loop would otherwise not say which row it came from.
TEST(ErreurPiece, ChaqueErreurDeLEnvoiDonneSonErreurDePieceEtSaReaction) {
    std::set<E::Cas> vus;
    for (const auto& ligne : table()) {
        SCOPED_TRACE(ligne.erreur.code());
        // Only the case is collected, without its payload, so the rows that repeat a case count
        // once.
        vus.insert(ligne.erreur.cas());
        EXPECT_EQ(ErreurPiece::depuis(ligne.erreur), ligne.piece);
        // The whole reaction is compared, so a right advice with a wrong retry flag still fails.
        EXPECT_EQ(reaction(ligne.erreur), (ReactionErreur{ligne.conseil, ligne.reessaie}));
    }
    // The expected count is the value of reseau plus one, which holds as long as reseau is the
    // last case and the values run from zero without gaps. The 26 rows give 23 distinct cases: two
    // rows fall together for nonPrisEnCharge and three for sessionPerdue. A case added before
    // reseau raises the expected count and fails here until it has a row; one added after it would
    // go unnoticed.
    EXPECT_EQ(vus.size(), static_cast<std::size_t>(E::Cas::reseau) + 1)
        << "un cas de l'envoi manque à la table";
}

// Two failures that differ only in their text must be the same room error, otherwise a new message
// would look like a new state of the room.
TEST(ErreurPiece, LesTextesDesChargesNeComptentPas) {
    EXPECT_EQ(ErreurPiece::depuis(E::reseau("a")), ErreurPiece::depuis(E::reseau("b")));
    // The status and the step are dropped as well: 404 on SETUP and 500 on RECORD become the same
    // room error.
    EXPECT_EQ(ErreurPiece::depuis(E::reponseInattendue(404, "SETUP")),
              ErreurPiece::depuis(E::reponseInattendue(500, "RECORD")));
}

// A room error with a payload writes it after a dot, as in sessionPerdue.sansReponse; one without
// gives its bare case name.
TEST(ErreurPiece, CodesEtRefusDAcces) {
    struct Cas {
        ErreurPiece erreur;
        std::string code;
        bool refus;
    };
    // Refusal depends on the reason and not on the case alone: nonPriseEnCharge is a refusal for
    // the two access reasons and not for airPlay1Seul. A required code is not a refusal either,
    // while a refused pairing is.
    const std::vector<Cas> cas{
        {ErreurPiece::sessionPerdue(Cause::sansReponse), "sessionPerdue.sansReponse", false},
        {ErreurPiece::nonPriseEnCharge(RaisonNonPriseEnCharge::airPlay1Seul), "nonPriseEnCharge.airPlay1Seul",
         false},
        {ErreurPiece::nonPriseEnCharge(RaisonNonPriseEnCharge::accesRestreintMaison),
         "nonPriseEnCharge.accesRestreintMaison", true},
        {ErreurPiece::nonPriseEnCharge(RaisonNonPriseEnCharge::accesUtilisateurCourant),
         "nonPriseEnCharge.accesUtilisateurCourant", true},
        {ErreurPiece(P::pareFeu), "pareFeu", false},
        {ErreurPiece(P::accesRefuse), "accesRefuse", true},
        {ErreurPiece(P::appairageRefuse), "appairageRefuse", true},
        {ErreurPiece(P::codeRequis), "codeRequis", false},
        {ErreurPiece(P::echangeIllisible), "echangeIllisible", false},
        {ErreurPiece(P::reseau), "reseau", false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.erreur.code(), c.code);
        EXPECT_EQ(c.erreur.refusDAcces(), c.refus);
    }
}

// A hash set needs equal values to hash alike, so one count checks equality and hashing together.
TEST(ErreurPiece, EgaliteEtHachageParCasEtCharge) {
    const std::unordered_set<ErreurPiece> erreurs{
        ErreurPiece::sessionPerdue(Cause::sansReponse),
        ErreurPiece::sessionPerdue(Cause::sansReponse),
        ErreurPiece::sessionPerdue(Cause::coupureReseau),
        ErreurPiece::nonPriseEnCharge(RaisonNonPriseEnCharge::chiffrementRSA),
        ErreurPiece::nonPriseEnCharge(RaisonNonPriseEnCharge::chiffrementRSA),
        ErreurPiece(P::reseau)};
    // Six values go in and two are repeats. The two lost sessions with different causes stay
    // apart, which leaves four.
    EXPECT_EQ(erreurs.size(), 4u);
}

} // namespace
