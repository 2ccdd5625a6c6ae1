/*
 * Pins the exact wording that durations and speaker states take in the log. Each table pairs a
 * value with its expected label, so a change of wording, rounding or decimal separator fails on
 * the row concerned.
 */
#include "app/Etat/LibellesJournal.hpp"

#include "tests/commun/LocaleFrancaise.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace Auralin;
using namespace std::chrono_literals;
using AuralinAirPlay::ErreurAirPlay;
using AuralinAirPlay::EtatEnceinte;

namespace {

// Under a locale whose decimal separator is a comma: the log keeps its point.
class LibellesJournal : public AuralinTests::LocaleFrancaise {};

TEST_F(LibellesJournal, Durees) {
    struct Cas {
        Duree duree;
        std::string libelle;
    };
    // Two decimals, rounded rather than cut: 6 ms gives 0.01 while 2 ms gives 0.00. A negative
    // duration keeps its sign.
    const std::vector<Cas> cas{{Duree::zero(), "0.00 s"}, {15s, "15.00 s"}, {1500ms, "1.50 s"},
                               {2ms, "0.00 s"},           {6ms, "0.01 s"},  {-250ms, "-0.25 s"}};
    for (const auto& c : cas)
        EXPECT_EQ(libelle(c.duree), c.libelle);
    // The numeric conversion keeps the fraction of a second instead of truncating to whole
    // seconds.
    EXPECT_DOUBLE_EQ(secondes(1s + 250ms), 1.25);
}

TEST_F(LibellesJournal, EtatsDesEnceintes) {
    struct Cas {
        EtatEnceinte etat;
        std::string libelle;
    };
    // An error's label is its message, followed by the detail in parentheses when there is one;
    // the speaker not found has none, so no empty parentheses appear. For the internal error the
    // detail joins the code 500 and the step that failed.
    const std::vector<Cas> cas{
        {EtatEnceinte::allumee(0.25), "allumée, volume 0.25"},
        {EtatEnceinte::allumee(1), "allumée, volume 1.00"},
        {EtatEnceinte::allumee(0), "allumée, volume 0.00"},
        {EtatEnceinte::eteinte(), "éteinte"},
        {EtatEnceinte::connexion(), "connexion"},
        {EtatEnceinte::erreur(ErreurAirPlay::reseau("connexion réinitialisée")),
         "erreur : Erreur réseau. (connexion réinitialisée)"},
        {EtatEnceinte::erreur(ErreurAirPlay::erreurInterne("SETUP")),
         "erreur : L'enceinte a rencontré une erreur interne. (500 à SETUP)"},
        {EtatEnceinte::erreur(ErreurAirPlay::introuvable()), "erreur : Enceinte introuvable sur le réseau."},
    };
    for (const auto& c : cas)
        EXPECT_EQ(libelleJournal(c.etat), c.libelle);
}

} // namespace
