/*
 * Pins down the decisions behind the volume keys as plain calls on values, with no keyboard,
 * display or event loop. A context that lets the keys be taken is spoilt one way at a time, and
 * both the refusal and its stated reason are checked. Refusal causes are then mapped to problems,
 * and the problems to their sentences in English and French. Last, a single step of the
 * accessibility check is run over combinations of its four flags.
 */
#include "app/Etat/DecisionTouches.hpp"
#include "app/Etat/ProblemeTouches.hpp"
#include "app/Etat/Texte.hpp"
#include "app/Etat/VerificationAccessibilite.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace Auralin;
using AuralinAirPlay::IdentifiantEnceinte;

namespace {

// Only A is on, so a case that spoils `pieces[0]` leaves no room to adjust: B has a known volume
// but is off, and must not count.
ContexteTouches contexte() {
    ContexteTouches contexte;
    contexte.ecouteTouchesActive = true;
    contexte.touchesVolume = true;
    contexte.lectureEnCours = true;
    contexte.pieces = {{IdentifiantEnceinte("A"), "A", true, 0.5},
                       {IdentifiantEnceinte("B"), "B", false, 0.5}};
    return contexte;
}

} // namespace

TEST(DecisionTouches, LesTouchesSontPrisesOuLaPremiereRaisonDitPourquoiPas) {
    struct Cas {
        std::string nom;
        // A plain function pointer: the lambdas below can capture nothing, so a case depends only
        // on the context it receives.
        void (*change)(ContexteTouches&);
        std::string raison;
    };
    const Cas cas[] = {
        {"écoute absente", [](ContexteTouches& c) { c.ecouteTouchesActive = false; },
         "option décochée ou écoute absente"},
        {"option décochée, rien d'allumé",
         [](ContexteTouches& c) {
             // Two obstacles at once, to fix their order: with no room left either, the reason
             // must still be the option and not "aucune pièce allumée".
             c.touchesVolume = false;
             c.pieces.clear();
         },
         "option décochée ou écoute absente"},
        {"aucune pièce allumée", [](ContexteTouches& c) { c.pieces[0].allumee = false; },
         "aucune pièce allumée"},
        {"la source ne joue pas", [](ContexteTouches& c) { c.lectureEnCours = false; },
         "la source ne joue pas"},
        {"arrêt", [](ContexteTouches& c) { c.arretCommence = true; }, "arrêt de l'app"},
        {"refusée", [](ContexteTouches& c) { c.refusVolumeRecents.insert(IdentifiantEnceinte("A")); },
         "aucune pièce allumée dont le volume se règle : réglage refusé depuis moins de 10.0 seconds"},
        {"volume inconnu", [](ContexteTouches& c) { c.pieces[0].volume.reset(); },
         "aucune pièce allumée dont le volume se règle : réglage refusé depuis moins de 10.0 seconds"},
    };
    // Without this check, a baseline already refused would let every EXPECT_FALSE below pass for
    // the wrong reason.
    EXPECT_TRUE(touchesAPrendre(contexte()));
    for (const auto& exemple : cas) {
        // A fresh context each time, so that one case's change never leaks into the next.
        auto c = contexte();
        exemple.change(c);
        EXPECT_FALSE(touchesAPrendre(c)) << exemple.nom;
        EXPECT_EQ(raisonTouchesAuMac(c), exemple.raison) << exemple.nom;
    }
}

TEST(DecisionTouches, ChaqueRefusDeLaSourceASonProbleme) {
    EXPECT_EQ(problemeDuRefus(RefusTouches::Cause::touchesTenues), ProblemeTouches::ecouteRefusee);
    EXPECT_EQ(problemeDuRefus(RefusTouches::Cause::sessionSansX11), ProblemeTouches::sessionSansX11);
    EXPECT_EQ(problemeDuRefus(RefusTouches::Cause::connexionPerdue), ProblemeTouches::connexionPerdue);
}

// Each problem's sentence is found in both tables: a key mistyped in the code would come back in English.
TEST(DecisionTouches, ChaqueProblemeSeDitDansLesDeuxLangues) {
    const struct {
        ProblemeTouches probleme;
        const char* anglais;
        const char* francais;
    } cas[] = {
        {ProblemeTouches::ecouteRefusee,
         "Another program holds the volume keys, often the desktop’s own volume control. Free them in your "
         "desktop’s keyboard shortcuts, then turn the option on again.",
         "Un autre programme tient les touches de volume, souvent le réglage du volume du bureau. "
         "Libérez-les dans les raccourcis clavier du bureau, puis cochez de nouveau l’option."},
        {ProblemeTouches::desactiveeEnBoucle,
         "The keyboard kept changing under the volume keys. They control your computer again.",
         "Le clavier a changé sans cesse sous les touches de volume. Elles règlent de nouveau "
         "l’ordinateur."},
        {ProblemeTouches::sessionSansX11, "Volume keys are not available in this session.",
         "Les touches de volume ne sont pas disponibles dans cette session."},
        {ProblemeTouches::connexionPerdue,
         "The connection to the display was lost. The volume keys control your computer again.",
         "La connexion à l’affichage a été perdue. Les touches de volume règlent de "
         "nouveau l’ordinateur."},
    };
    for (const auto& c : cas) {
        // The sentence is built inside the callback, so its lookup runs under the language being
        // tested.
        EXPECT_EQ(Texte::enLangue(Langue::anglais, [&] { return phrase(c.probleme); }), c.anglais);
        EXPECT_EQ(Texte::enLangue(Langue::francais, [&] { return phrase(c.probleme); }), c.francais);
    }
}

TEST(VerificationAccessibilite, LesDeuxAttentesDUneMemeBoucle) {
    using Action = IssueVerification::Action;
    struct Cas {
        bool arret, enAttente, ecoute, disponible;
        Action action;
        bool continuer;
    };
    // Stopping wins even with the other flags true. While waiting, the loop goes on until access
    // is available, then activates and ends. Once listening, it goes on while access lasts and
    // destroys the listening when access goes; with neither waiting nor listening, the check ends.
    const Cas cas[] = {
        {true, true, true, true, Action::aucune, false},
        {false, true, false, false, Action::aucune, true},
        {false, true, false, true, Action::active, false},
        {false, false, false, true, Action::arreteVerification, false},
        {false, false, true, true, Action::aucune, true},
        {false, false, true, false, Action::detruit, false},
    };
    for (const auto& exemple : cas) {
        // Four bools in a row: swapping two would still compile, so keep the order of the fields
        // of `Cas`.
        const auto issue =
            verifieAccessibilite(exemple.arret, exemple.enAttente, exemple.ecoute, exemple.disponible);
        EXPECT_EQ(issue.action, exemple.action);
        EXPECT_EQ(issue.continuer, exemple.continuer);
        // A log line is expected exactly when something changes: `active` and `detruit` carry one,
        // while `aucune` and `arreteVerification` must leave it empty.
        EXPECT_EQ(issue.ligne.empty(), exemple.action != Action::active && exemple.action != Action::detruit);
    }
}
