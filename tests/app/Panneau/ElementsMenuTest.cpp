/*
 * Checks how the menu's rows follow from a set of readings: which rows are ticked, which carry a
 * note and which show a dot. The first test runs a table of opening states through
 * LigneOuverture::de alone. The others fill a LecturesMenu, build all the rows with
 * elementsEnAnglais and pick them out by their repere. Building under English lets a note be
 * compared with a fixed sentence.
 */
#include "app/Panneau/ElementsMenu.hpp"
#include "app/Panneau/LigneOuverture.hpp"

#include "app/Etat/Texte.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Auralin;

namespace {

std::vector<ElementMenu> elementsEnAnglais(const LecturesMenu& lectures) {
    return Texte::enLangue(Langue::anglais, [&] { return elementsMenu(lectures); });
}

// The repere must belong to a row of elements, because the search result is dereferenced directly.
// The reference points into that vector, so the caller keeps the vector alive in a variable.
const ElementMenu& ligne(const std::vector<ElementMenu>& elements, std::string_view repere) {
    return *std::ranges::find(elements, repere, &ElementMenu::repere);
}

TEST(LigneOuverture, cocheEtNoteSelonLEtat) {
    struct Cas {
        EtatOuverture ouverture;
        bool preference;
        bool cochee;
        bool note;
    };
    // In the first five cases the tick is the opposite of the preference, which shows that the
    // state decides: a failed inscription stays unticked and a failed retrait stays ticked. Only
    // etatInconnu falls back on the preference, hence its two rows with the same code 9 and
    // opposite ticks.
    const std::vector<Cas> cas{
        {EtatOuverture::active(), false, true, false},
        {EtatOuverture::inactive(), true, false, false},
        {EtatOuverture::aApprouver(), false, true, true},
        {EtatOuverture::erreur(ErreurOuverture::inscription(3)), true, false, true},
        {EtatOuverture::erreur(ErreurOuverture::retrait(3)), false, true, true},
        {EtatOuverture::erreur(ErreurOuverture::etatInconnu(9)), true, true, true},
        {EtatOuverture::erreur(ErreurOuverture::etatInconnu(9)), false, false, true},
    };
    for (std::size_t i = 0; i < cas.size(); ++i) {
        const auto resultat = LigneOuverture::de(cas[i].ouverture, cas[i].preference);
        EXPECT_EQ(resultat.cochee, cas[i].cochee) << "cas " << i;
        EXPECT_EQ(resultat.note.has_value(), cas[i].note) << "cas " << i;
    }
}

TEST(ElementsMenu, uneSeuleSourceCocheeEtAucuneLigneCachee) {
    const std::vector<std::pair<ModeSource, std::string>> cas{
        {ModeSource::automatique(), "panneau.menu.source.automatique"},
        {ModeSource::forcee(SourceCapture::app(AppSuivie::musique)), "panneau.menu.source.musique"},
        // A forced process is none of the rows.
        {ModeSource::forcee(SourceCapture::processus(77)), ""},
    };
    for (const auto& [mode, cochee] : cas) {
        LecturesMenu lectures;
        lectures.modeSource = mode;
        const auto elements = elementsEnAnglais(lectures);
        ASSERT_EQ(elements.size(), 14u);
        for (const auto& element : elements) {
            if (!element.repere.starts_with("panneau.menu.source.")) continue;
            // Comparing both sides as booleans checks the two directions at once: the expected row
            // is ticked, and a second ticked source would fail too.
            EXPECT_EQ(element.cochee, element.repere == cochee) << element.repere;
        }
    }
}

TEST(ElementsMenu, notesEtPastille) {
    LecturesMenu lectures;
    lectures.ouverture = EtatOuverture::erreur(ErreurOuverture::retrait(1));
    lectures.problemeTouches = ProblemeTouches::ecouteRefusee;
    lectures.miseAJour = true;
    lectures.touches = true;
    const auto elements = elementsEnAnglais(lectures);
    EXPECT_TRUE(ligne(elements, "panneau.menu.ouvrirAuDemarrage").cochee);
    EXPECT_EQ(ligne(elements, "panneau.menu.ouvrirAuDemarrage").note, "The system couldn’t change this setting");
    EXPECT_TRUE(ligne(elements, "panneau.menu.touchesVolume").note);
    EXPECT_TRUE(ligne(elements, "panneau.menu.touchesVolume").cochee);
    EXPECT_TRUE(ligne(elements, "panneau.menu.misesAJour").pastille);

    // The rows are a result of the readings at the time of the call, so they are built again.
    // touches stays true, which ties the note's disappearance to the problem being cleared and not
    // to the setting.
    lectures.problemeTouches.reset();
    lectures.miseAJour = false;
    const auto apres = elementsEnAnglais(lectures);
    EXPECT_FALSE(ligne(apres, "panneau.menu.touchesVolume").note);
    EXPECT_FALSE(ligne(apres, "panneau.menu.misesAJour").pastille);
}

} // namespace
