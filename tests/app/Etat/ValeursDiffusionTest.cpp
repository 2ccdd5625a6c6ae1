// The coordinator's values: the counters' release text and the durations of its lines whatever the locale, the
// failure kinds and what they say of the permission, and when nothing is left to ask.

#include "app/Etat/EtatAutorisations.hpp"
#include "app/Etat/EtatCapture.hpp"
#include "app/Etat/LibelleCompteurs.hpp"
#include "app/Etat/LibellesJournal.hpp"
#include "app/Etat/TexteDuree.hpp"

#include "tests/commun/LocaleFrancaise.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

using namespace Auralin;
using namespace std::chrono_literals;

namespace {

// Adds nothing to its base but the suite's name; each test below runs under that fixture, even
// where no number is written.
class ValeursDiffusion : public AuralinTests::LocaleFrancaise {};

TEST_F(ValeursDiffusion, lesCompteursEtLesDureesSEcriventAvecUnPointQuelleQueSoitLaLocale) {
    CompteursCapture compteurs;
    compteurs.appels = 512;
    compteurs.imagesEcrites = 491520;
    compteurs.imagesPerdues = 3;
    // 3.25 is exact in binary, so one decimal is a true tie: it goes to the even digit, 3.2, where
    // rounding half up would give 3.3.
    compteurs.dureeMaxEcritMicrosecondes = 3.25;
    compteurs.crete = 0.5;
    compteurs.creteDBFS = -6.0206;
    EXPECT_EQ(libelle(compteurs), "512 appels, 491520 images écrites, 3 perdues, plus long appel à ecrit 3.2 µs, "
                                  "niveau crête -6.0 dBFS");
    compteurs.imagesEcartees = 1;
    // The three causes set below add up to this total, 2 + 5 + 3 = 10. The discarded image is
    // counted apart, outside the 10. In the text above, causes left at their defaults have no
    // clause, even with 3 images lost.
    compteurs.imagesPerdues = 10;
    compteurs.imagesSauteesParLeServeur = 2;
    compteurs.imagesRefuseesParLEnvoi = 5;
    compteurs.imagesAuDelaDeLaCopie = 3;
    // `creteDBFS` still holds -6.0206 here, so the wording for silence is chosen from `crete`
    // alone.
    compteurs.crete = 0;
    EXPECT_EQ(libelle(compteurs), "512 appels, 491520 images écrites, 10 perdues, dont 2 sautées par le serveur de son, "
                                  "dont 5 refusées par l'envoi (son tampon plein, ou l'envoi arrêté), dont 3 au-delà "
                                  "de la copie d'un cycle, 1 écartées pendant la bascule, plus long appel à ecrit "
                                  "3.2 µs, niveau crête nul (que du silence)");

    EXPECT_EQ(libelle(15s), "15.00 s");
    EXPECT_EQ(libelle(1234567us), "1.23 s");
    // Another exact tie, 1.25 ms, written with the even digit.
    EXPECT_EQ(texteMillisecondes(1250us), "1.2");
    // 1.5 µs becoming 2 rules out truncation, and 1.499 µs becoming 1 places the threshold at the
    // half.
    EXPECT_EQ(texteMicrosecondes(1500ns), "2");
    EXPECT_EQ(texteMicrosecondes(1499ns), "1");
}

TEST_F(ValeursDiffusion, ceQuUnEchecDitDeLAutorisation) {
    struct Cas {
        EchecCapture echec;
        std::string code;
        bool refus;
        bool aVerifier;
    };
    // A refusal also asks for the permission to be checked, but not the reverse: `aucunCycle`
    // calls for a check without proving a refusal. Other tap errors share the general code "tap"
    // and say nothing of the permission.
    const std::vector<Cas> cas{
        {EchecCapture::tap(ErreurCapture::creationTap(-1)), "creationTap", true, true},
        {EchecCapture::tap(ErreurCapture::aucunCycle()), "aucunCycle", false, true},
        {EchecCapture::tap(ErreurCapture::demarrage(2)), "tap", false, false},
        {EchecCapture::envoi(ErreurPiece(ErreurPiece::Cas::introuvable)), "envoi", false, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.echec.code(), c.code);
        EXPECT_EQ(c.echec.refusAutorisation(), c.refus);
        EXPECT_EQ(c.echec.autorisationAVerifier(), c.aVerifier);
    }
    const auto tap = EtatCapture::echec(EchecCapture::tap(ErreurCapture::creationTap(-1)));
    EXPECT_EQ(tap, EtatCapture::echec(EchecCapture::tap(ErreurCapture::creationTap(-1))));
    // Equal states must hash alike, or a hashed container would miss them. Unequal states may
    // collide, so no difference of hashes is asserted.
    EXPECT_EQ(std::hash<EtatCapture>{}(tap),
              std::hash<EtatCapture>{}(EtatCapture::echec(EchecCapture::tap(ErreurCapture::creationTap(-1)))));
    // The number carried by the error counts in the comparison: -1 and -2 are different states.
    EXPECT_NE(tap, EtatCapture::echec(EchecCapture::tap(ErreurCapture::creationTap(-2))));
    EXPECT_NE(tap, EtatCapture::echec(EchecCapture::envoi(ErreurPiece(ErreurPiece::Cas::interne))));
    EXPECT_NE(EtatCapture::active(2, 48000), EtatCapture::active(2, 44100));
    EXPECT_TRUE(tap.enEchec());
    EXPECT_FALSE(EtatCapture::aucune().enEchec());
}

TEST_F(ValeursDiffusion, rienADemanderSansPilotageNiReseauRefuseEtAvecUneCaptureQuiPeutMarcher) {
    // Nothing is left to ask although the network is still pending and accessibility is not
    // granted: neither blocks the answer.
    const EtatAutorisations pret{AutorisationReseauLocal::enAttente, AutorisationCapture::inconnue,
                                 AutorisationPilotage::sansObjet(), AutorisationAccessibilite::nonAccordee};
    EXPECT_TRUE(pret.rienADemander());
    auto accordee = pret;
    accordee.capture = AutorisationCapture::accordee;
    EXPECT_TRUE(accordee.rienADemander());
    for (const auto& pilotage : {AutorisationPilotage::aDemander(AppSuivie::spotify), AutorisationPilotage::refusee(AppSuivie::musique)}) {
        auto avecPilotage = accordee;
        avecPilotage.pilotage = pilotage;
        // With capture and network both granted, only the piloting permission can make the answer
        // false.
        avecPilotage.reseauLocal = AutorisationReseauLocal::accordee;
        EXPECT_FALSE(avecPilotage.rienADemander());
    }
    for (const auto capture : {AutorisationCapture::aDemander, AutorisationCapture::enAttente,
                               AutorisationCapture::refusee}) {
        // Each case starts again from `pret`, so a single field differs from a state known to
        // answer true.
        auto autre = pret;
        autre.capture = capture;
        EXPECT_FALSE(autre.rienADemander());
    }
    auto reseau = pret;
    // A pending network passes in `pret`; a probable refusal does not.
    reseau.reseauLocal = AutorisationReseauLocal::probablementRefusee;
    EXPECT_FALSE(reseau.rienADemander());
    EXPECT_EQ(code(AutorisationAccessibilite::enAttente), "enAttente");
}

} // namespace
