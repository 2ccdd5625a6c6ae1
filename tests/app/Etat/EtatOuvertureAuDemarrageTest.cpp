// Open at login on the central state, over a login item the test sets: the reconciliation at launch of the
// wish, the value last applied and the system's status, the toggle, and refused requests.

#include "tests/app/Etat/BancEtat.hpp"

#include <cerrno>
#include <chrono>

namespace AuralinTests {
namespace {

using namespace std::chrono_literals;
using Auralin::ErreurOuverture;
using Auralin::EtatOuverture;
using AuralinPlateforme::StatutDemarrage;

// Lines about open at login are read from their own list, lignesOuverture, which the tests empty
// or count through themselves.
class EtatOuvertureAuDemarrage : public BancEtat {
protected:
    // Runs until the state has logged `n` lines about open at login.
    void attendsLignes(std::size_t n) {
        // Waits for at least n lines, so it does not notice extra ones; the tests that care
        // compare the whole list afterwards.
        EXPECT_TRUE(jusqua([&] { return lignesOuverture.size() >= n; }));
    }
};

// Three values meet at launch: the wish, the value last applied and the system's status. The
// applied value settles who changed. With the wish on and the system not registered, an applied
// value of false means the wish is new and is carried out; an applied value of true means the item
// was removed outside the application, and the wish is turned off instead.
TEST_F(EtatOuvertureAuDemarrage, AuLancementLeSouhaitLaValeurAppliqueeEtLeSystemeSAccordent) {
    const std::string prefixe = "ouverture au démarrage : ";
    // The first fields are the situation before launch, the rest what must be found after it.
    const struct {
        const char* nom;
        nlohmann::json reglages;
        StatutDemarrage statut;
        // Error number the login item fails with; empty lets requests succeed.
        std::optional<int> echec;
        // What follows.
        bool voulue;
        // Empty means never applied, which differs from applied as off. A refused registration
        // leaves it empty, so the request is not taken as done, while a first launch with nothing
        // wanted records false without calling the system.
        std::optional<bool> appliquee;
        EtatOuverture ouverture;
        // Requests really made to the system. They stay at zero when the status already fits the
        // wish, including an item still to be authorised, which must not be registered again.
        int inscriptions, retraits;
        std::vector<std::string> lignes;
    } cas[] = {
        {"premier lancement",
         nlohmann::json::object(),
         StatutDemarrage::nonInscrit,
         {},
         false,
         false,
         EtatOuverture::inactive(),
         0,
         0,
         {"le système dit « non inscrite » ; voulue non, appliquée jamais",
          "retirée, le système dit « non inscrite »"}},
        {"voulue, à inscrire",
         {{"ouvertureAuDemarrage", true}, {"ouvertureAuDemarrageAppliquee", false}},
         StatutDemarrage::nonInscrit,
         {},
         true,
         true,
         EtatOuverture::active(),
         1,
         0,
         {"le système dit « non inscrite » ; voulue oui, appliquée non",
          "inscrite, le système dit « inscrite »"}},
        {"retirée dans les réglages du bureau",
         {{"ouvertureAuDemarrage", true}, {"ouvertureAuDemarrageAppliquee", true}},
         StatutDemarrage::nonInscrit,
         {},
         false,
         false,
         EtatOuverture::inactive(),
         0,
         0,
         {"le système dit « non inscrite » ; voulue oui, appliquée oui",
          "changée hors de Auralin (réglages de démarrage du bureau) ; la préférence suit le système"}},
        {"en accord",
         {{"ouvertureAuDemarrage", true}, {"ouvertureAuDemarrageAppliquee", true}},
         StatutDemarrage::inscrit,
         {},
         true,
         true,
         EtatOuverture::active(),
         0,
         0,
         {"le système dit « inscrite » ; voulue oui, appliquée oui"}},
        {"à autoriser : pas d'inscription de plus",
         {{"ouvertureAuDemarrage", true}},
         StatutDemarrage::aAutoriser,
         {},
         true,
         true,
         EtatOuverture::aApprouver(),
         0,
         0,
         {"le système dit « inscrite, à autoriser » ; voulue oui, appliquée jamais",
          "inscrite, le système dit « inscrite, à autoriser »"}},
        {"statut inconnu",
         {{"ouvertureAuDemarrageAppliquee", false}},
         static_cast<StatutDemarrage>(7),
         {},
         false,
         false,
         EtatOuverture::erreur(ErreurOuverture::etatInconnu(7)),
         0,
         0,
         {"le système dit « inconnu (7) » ; voulue non, appliquée non"}},
        {"inscription refusée",
         {{"ouvertureAuDemarrage", true}},
         StatutDemarrage::nonInscrit,
         EACCES,
         true,
         std::nullopt,
         EtatOuverture::erreur(ErreurOuverture::inscription(EACCES)),
         1,
         0,
         {"le système dit « non inscrite » ; voulue oui, appliquée jamais",
          "échec (inscription), refusée par le test ; le système dit « non inscrite »"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Both the lines and the login item start afresh, so the expected lines and counts belong
        // to one case. The item gets its status and failure before the state is created and
        // launched, since the launch reads them.
        lignesOuverture.clear();
        element = std::make_shared<Auralin::Tests::ElementDemarrageFactice>();
        element->statutSysteme = c.statut;
        element->echec = c.echec;
        cree(c.reglages);
        etat->lanceOuverture();
        attendsLignes(c.lignes.size());
        // Waited for and not read at once, as the published status may come later than the last
        // line.
        EXPECT_TRUE(jusqua([&] { return etat->ouverture() == c.ouverture; }));
        std::vector<std::string> attendues;
        for (const auto& ligne : c.lignes)
            attendues.push_back(prefixe + ligne);
        // Compares the whole list, which also catches a line too many.
        EXPECT_EQ(lignesOuverture, attendues);
        EXPECT_EQ(preferences->ouvertureAuDemarrage(), c.voulue);
        EXPECT_EQ(preferences->ouvertureAppliquee(), c.appliquee);
        EXPECT_EQ(element->inscriptions, c.inscriptions);
        EXPECT_EQ(element->retraits, c.retraits);
    }
}

// Three changes in a row without waiting in between: each must reach the system, in order, and not
// only the last.
TEST_F(EtatOuvertureAuDemarrage, LaCaseCocheeInscritEtDecocheeRetire) {
    cree();
    etat->regleOuvertureAuDemarrage(true);
    etat->regleOuvertureAuDemarrage(false);
    etat->regleOuvertureAuDemarrage(true);
    // One line per request, so three lines mean that all of them have been handled.
    attendsLignes(3);
    EXPECT_EQ(lignesOuverture.back(), "ouverture au démarrage : inscrite, le système dit « inscrite »");
    EXPECT_EQ(etat->ouverture(), EtatOuverture::active());
    // On, off, on gives two registrations and one removal.
    EXPECT_EQ(element->inscriptions, 2);
    EXPECT_EQ(element->retraits, 1);
    EXPECT_TRUE(preferences->ouvertureAuDemarrage());
    EXPECT_EQ(preferences->ouvertureAppliquee(), true);

    // From here the item fails, to see what a refused removal leaves behind.
    element->echec = EROFS;
    etat->regleOuvertureAuDemarrage(false);
    // The lines add up from the first part of the test: three successes and this failure.
    attendsLignes(4);
    EXPECT_EQ(etat->ouverture(), EtatOuverture::erreur(ErreurOuverture::retrait(EROFS)));
    // The wish follows the toggle even though the system refused. It now differs from the applied
    // value, and that gap is what keeps the refusal from being forgotten.
    EXPECT_FALSE(preferences->ouvertureAuDemarrage());
    EXPECT_EQ(preferences->ouvertureAppliquee(), true); // the next launch tries again
}

// Two situations in which the toggle must not reach the login item: invented rooms on display, and
// a quit under way.
TEST_F(EtatOuvertureAuDemarrage, PendantLArretOuEnApercuLeSystemeNEstPasTouche) {
    cree();
    // An empty list is still a preview: what counts is that the field holds a list, not that the
    // list has rooms.
    etat->piecesFactices.regle(std::vector<Auralin::Piece>{});
    etat->regleOuvertureAuDemarrage(true);
    // In a preview the published status follows the toggle at once, so the switch can be shown in
    // both positions.
    EXPECT_EQ(etat->ouverture(), EtatOuverture::active());
    etat->regleOuvertureAuDemarrage(false);
    EXPECT_EQ(etat->ouverture(), EtatOuverture::inactive());

    // Removing the list ends the preview, so the quit alone explains what follows.
    etat->piecesFactices.regle(std::nullopt);
    etat->arretCommence.regle(true);
    etat->regleOuvertureAuDemarrage(true);
    // Gives a request wrongly put off the time to run before the counts are read.
    temps.avance(1s);
    EXPECT_FALSE(preferences->ouvertureAuDemarrage());
    // The counters were not reset in between, so a sum of zero covers the preview and the quit,
    // readings of the status included.
    EXPECT_EQ(element->inscriptions + element->retraits + element->lectures, 0);
    EXPECT_TRUE(lignesOuverture.empty());
}

} // namespace
} // namespace AuralinTests
