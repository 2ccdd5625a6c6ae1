// The capture's error sentences, the same under a French locale, and its value semantics.

#include "app/CaptureApp/ErreurCapture.hpp"

#include "tests/commun/LocaleFrancaise.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace Auralin;

namespace {

// Both tests below run this one table, first under the locale the program starts with, then under
// the French fixture. The expected sentences keep a point in "48000.0" and "44100.5" and leave the
// digits of 2147483647 ungrouped, so a text formatted through the locale would fail the second
// run.
void verifieTextes() {
    // The error codes reach both ends of a 32-bit int, and the lowest is written as a subtraction
    // because the literal 2147483648 does not fit an int.
    const std::pair<ErreurCapture, std::string> cas[] = {
        {ErreurCapture::creationTap(-3), "création du tap : erreur -3"},
        {ErreurCapture::lectureFormat(6), "format du tap : erreur 6"},
        {ErreurCapture::formatRefuse(true, false, 16, 2, 48000),
         "format du tap refusé : l'app ne lit que du PCM linéaire Float32 ; le tap livre du PCM linéaire, entier "
         "16 bits, 2 canaux, 48000.0 Hz"},
        {ErreurCapture::formatRefuse(false, true, 32, 0, 44100.5),
         "format du tap refusé : l'app ne lit que du PCM linéaire Float32 ; le tap livre un format compressé ou "
         "inconnu, flottant 32 bits, 0 canaux, 44100.5 Hz"},
        {ErreurCapture::agregat(2147483647), "périphérique agrégé : erreur 2147483647"},
        {ErreurCapture::fonctionLecture(-2147483647 - 1), "fonction de lecture : erreur -2147483648"},
        {ErreurCapture::demarrage(13), "démarrage de la lecture : erreur 13"},
        {ErreurCapture::changementProcessus(1), "changement de processus du tap : erreur 1"},
        {ErreurCapture::pasDeTap(), "changement de processus : pas de tap"},
        {ErreurCapture::aucunCycle(),
         "lecture lancée, aucun cycle reçu du serveur de son alors qu'une cible sort du son (capture refusée sans "
         "erreur ?)"},
    };
    for (const auto& [erreur, texte] : cas) {
        EXPECT_EQ(erreur.description(), texte);
        // Compared as characters: EXPECT_EQ on what() would compare two addresses.
        EXPECT_STREQ(erreur.what(), texte.c_str());
    }
}

TEST(ErreurCapture, Textes) { verifieTextes(); }

// A suite name of its own, since GoogleTest refuses TEST and TEST_F under the same one.
class ErreurCaptureEnFrancais : public AuralinTests::LocaleFrancaise {};
TEST_F(ErreurCaptureEnFrancais, Textes) { verifieTextes(); }

TEST(ErreurCapture, EgaliteEtHachageSurLeCasEtChaqueChamp) {
    // Were two of these taken as equal, the set would merge them and hold fewer than eight.
    const std::unordered_set<ErreurCapture> erreurs{
        ErreurCapture::creationTap(1),       ErreurCapture::creationTap(2),
        ErreurCapture::lectureFormat(1),     ErreurCapture::formatRefuse(true, false, 16, 2, 48000),
        ErreurCapture::formatRefuse(true, false, 16, 2, 44100), ErreurCapture::formatRefuse(true, true, 16, 2, 48000),
        ErreurCapture::pasDeTap(),           ErreurCapture::aucunCycle(),
    };
    EXPECT_EQ(erreurs.size(), 8u);
    EXPECT_EQ(ErreurCapture::formatRefuse(true, false, 16, 2, 48000),
              ErreurCapture::formatRefuse(true, false, 16, 2, 48000));
    // The lookup builds a fresh value, so it succeeds only if equal errors also hash alike.
    EXPECT_TRUE(erreurs.contains(ErreurCapture::creationTap(2)));
    EXPECT_NE(ErreurCapture::agregat(1), ErreurCapture::demarrage(1));
}

} // namespace
