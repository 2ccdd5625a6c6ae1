/*
 * Checks the error type as a value: the sentence, code and technical detail it gives, how it is
 * made from a status, and how it compares and hashes. The tests build errors through the named
 * constructors and compare whole values, so the payload counts as well as the case. Raw texts are
 * read back by exact match.
 */
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace AuralinAirPlay;
using E = ErreurAirPlay;

namespace {

// One error and the texts expected of it. An absent detail differs from an empty one:
// etatInvalide("") gives "", while annulee() gives nothing.
struct Cas {
    E erreur;
    std::string description;
    std::string code;
    std::optional<std::string> detail;
};

TEST(ErreurAirPlay, PhraseCodeEtDetailDeChaqueCasAPayload) {
    // The payload does not go to the same place in each case. For reponseInattendue(404, "SETUP")
    // the status is in both the sentence and the code, and there is no detail;
    // erreurInterne("RECORD") keeps its sentence general and puts "500 à RECORD" in the detail.
    const std::vector<Cas> cas{
        {E::reponseInattendue(404, "SETUP"), "Réponse inattendue de l'enceinte (404 à SETUP).", "reponseInattendue.404",
         std::nullopt},
        {E::erreurInterne("RECORD"), "L'enceinte a rencontré une erreur interne.", "erreurInterne", "500 à RECORD"},
        {E::nonPrisEnCharge(RaisonNonPriseEnCharge::chiffrementRSA),
         "Non pris en charge : l'appareil exige le chiffrement RSA de l'ancien protocole AirPlay.",
         "nonPrisEnCharge.chiffrementRSA", std::nullopt},
        {E::sessionPerdue(E::CausePerte::fermeeParEnceinte),
         "L'enceinte a mis fin à la lecture : un autre appareil l'a peut-être prise.",
         "sessionPerdue.fermeeParEnceinte", std::nullopt},
        {E::sessionPerdue(E::CausePerte::sansReponse), "L'enceinte ne répond plus.", "sessionPerdue.sansReponse",
         std::nullopt},
        {E::reseau("connexion réinitialisée\n"), "Erreur réseau.", "reseau", "connexion réinitialisée\n"},
        {E::etatInvalide(""), "Opération impossible dans l'état actuel de l'envoi.", "etatInvalide", ""},
        {E::messageIllisible("x"), "Réponse illisible de l'enceinte.", "messageIllisible", "x"},
        {E::chiffrement("y"), "Échec du canal chiffré avec l'enceinte.", "chiffrement", "y"},
        {E::audio("z"), "Échec de la préparation du son.", "audio", "z"},
        {E::annulee(), "Opération annulée.", "annulee", std::nullopt},
        {E::pareFeu(),
         "Un pare-feu semble empêcher l'enceinte de joindre cet ordinateur : vérifiez les réglages du pare-feu.",
         "pareFeu", std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.erreur.description(), c.description);
        EXPECT_STREQ(c.erreur.what(), c.description.c_str());
        EXPECT_EQ(c.erreur.code(), c.code);
        EXPECT_EQ(c.erreur.detailTechnique(), c.detail);
    }
}

TEST(ErreurAirPlay, DepuisStatut) {
    // Statuses 401, 403, 453 and 500 have errors of their own. Others fall back to
    // reponseInattendue with the number kept, even 200.
    EXPECT_EQ(E::depuisStatut(401, "ANNOUNCE"), E::motDePasseRequis());
    EXPECT_EQ(E::depuisStatut(403, "SETUP"), E::accesRefuse());
    EXPECT_EQ(E::depuisStatut(453, "SETUP"), E::occupee());
    EXPECT_EQ(E::depuisStatut(500, "SETUP"), E::erreurInterne("SETUP"));
    EXPECT_EQ(E::depuisStatut(404, "SETUP"), E::reponseInattendue(404, "SETUP"));
    EXPECT_EQ(E::depuisStatut(200, "SETUP"), E::reponseInattendue(200, "SETUP"));
}

TEST(ErreurAirPlay, EvoquePareFeuSeulementPourErreurInterneEtDelai) {
    EXPECT_TRUE(E::erreurInterne("RECORD").evoquePareFeu());
    EXPECT_TRUE(E::delaiDepasse().evoquePareFeu());
    EXPECT_FALSE(E::connexionPerdue().evoquePareFeu());
    // The case decides, not the number: a 500 held by reponseInattendue hints at no firewall,
    // though depuisStatut turns 500 into erreurInterne, which does.
    EXPECT_FALSE(E::reponseInattendue(500, "X").evoquePareFeu());
}

TEST(ErreurAirPlay, CauseDePerte) {
    // With the same timeout, the flag alone moves the cause from sansReponse to fermeeParEnceinte.
    EXPECT_EQ(E::causePerte(E::delaiDepasse(), true), E::CausePerte::fermeeParEnceinte);
    EXPECT_EQ(E::causePerte(E::delaiDepasse(), false), E::CausePerte::sansReponse);
    EXPECT_EQ(E::causePerte(E::connexionPerdue(), false), E::CausePerte::coupureReseau);
}

TEST(ErreurAirPlay, EgaliteEtHachageParCasPuisPayload) {
    const auto a = E::reponseInattendue(404, "A");
    // Differs from a only by the request, which the code leaves out: both give
    // "reponseInattendue.404". Equal codes therefore do not mean equal errors.
    const auto b = E::reponseInattendue(404, "B");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.code(), b.code());
    EXPECT_EQ(a, E::reponseInattendue(404, "A"));
    EXPECT_EQ(std::hash<E>{}(a), std::hash<E>{}(E::reponseInattendue(404, "A")));
    EXPECT_NE(E::reseau("x"), E::audio("x"));
    // Five go in and four stay: the second reseau("x") is a duplicate, while audio("x") differs by
    // its case alone.
    const std::unordered_set<E> ensemble{a, b, E::reseau("x"), E::audio("x"), E::reseau("x")};
    EXPECT_EQ(ensemble.size(), 4u);
}

TEST(ErreurAirPlay, ValeursBrutesExactes) {
    EXPECT_EQ(raisonDepuisValeurBrute("airPlay1Seul"), RaisonNonPriseEnCharge::airPlay1Seul);
    // Case matters, and an unknown text gives nothing rather than a default reason.
    EXPECT_EQ(raisonDepuisValeurBrute("airplay1seul"), std::nullopt);
    EXPECT_EQ(E::causeDepuisValeurBrute("coupureReseau"), E::CausePerte::coupureReseau);
    EXPECT_EQ(E::causeDepuisValeurBrute(""), std::nullopt);
}

} // namespace
