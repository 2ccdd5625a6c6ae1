/*
 * Turns presses of the volume keys into plans and checks the levels sent, the log line and the
 * setting reported for each. A small harness holds the rooms, the refusals and the levels kept by
 * a mute, and feeds every applied plan back into them, so the next press starts from what the last
 * one left. Most tests are thus sequences in which order matters: a mute, then a second mute or a
 * step up. The others cover steps and their limits, rooms that cannot be set, presses that do
 * nothing, and a run under a French locale.
 */
#include "app/Etat/PlanAppuiTouche.hpp"

#include "tests/commun/LocaleFrancaise.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Auralin;
using AuralinAirPlay::IdentifiantEnceinte;
using Issue = PlanAppuiTouche::Issue;

namespace {

// A fixed instant, so that a whole ReglageTouches, its date included, can be compared with ==.
const auto date = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50));

std::string nomDe(const IdentifiantEnceinte& id) {
    return "Enceinte " + id.valeurBrute();
}

// The name doubles as the identifier. Without a volume, the room cannot be set by the keys.
PieceTouches pieceTouches(const std::string& nom, std::optional<double> volume, bool allumee = true) {
    return {IdentifiantEnceinte(nom), nom, allumee, volume};
}

// The rooms and the keys' memory as the state keeps them, and the presses applied to them.
struct Salon {
    explicit Salon(std::vector<PieceTouches> pieces = {}) : pieces(std::move(pieces)) {}

    std::vector<PieceTouches> pieces;
    RefusVolume refus;
    NiveauxAvantMuet niveauxAvantMuet;
    int appuis = 0;

    // Numbers the press appuis + 1 and stores its effects only when the plan is applied: an
    // ignored press, or one without a target, leaves the rooms, the kept levels and the count
    // untouched.
    PlanAppuiTouche appuie(ToucheVolume touche, bool fin = false, bool repetition = false) {
        auto plan = planifieAppuiTouche({touche, fin, repetition}, false, pieces, refus, niveauxAvantMuet,
                                        nomDe, appuis + 1, date);
        if (plan.issue != Issue::applique) return plan;
        ++appuis;
        niveauxAvantMuet = plan.niveauxAvantMuet;
        // A room absent from the plan's levels keeps the volume it has.
        for (const auto& niveau : plan.niveaux)
            for (auto& piece : pieces)
                if (piece.id == niveau.id) piece.volume = niveau.niveau;
        // The line is built last, from the rooms with their new levels already in place.
        plan.ligne = ligneAppui(plan, pieces, refus, nomDe);
        return plan;
    }

    std::vector<double> volumes() const {
        std::vector<double> resultat;
        // -1 marks a room without a volume; it lies outside 0 to 1, so it cannot pass for a level.
        for (const auto& piece : pieces)
            resultat.push_back(piece.volume.value_or(-1));
        return resultat;
    }
};

} // namespace

TEST(PlanAppuiTouche, PasPlafondEtArrondi) {
    struct Cas {
        ToucheVolume touche;
        bool fin;
        bool repetition;
        std::vector<double> avant;
        std::vector<double> apres;
        std::string ligne;
    };
    // A step is 0.0625, or 0.015625 for a fine press. Upwards, the rooms share what the loudest
    // has left: A at 0.95 can gain only 0.05, so B also gains 0.05 and goes to 0.55. Downwards,
    // each stops alone: A falls from 0.03 to 0 while B loses the full step, 0.5 to 0.4375.
    const Cas cas[] = {
        {ToucheVolume::plus,
         false,
         false,
         {0.25, 0.5},
         {0.3125, 0.5625},
         "touches de volume : + 1/16 : « A » 0.2500 → 0.3125, « B » 0.5000 → 0.5625"},
        {ToucheVolume::plus,
         false,
         false,
         {0.95, 0.5},
         {1.0, 0.55},
         "touches de volume : + 1/16 : « A » 0.9500 → 1.0000, « B » 0.5000 → 0.5500 ; maximum atteint"},
        {ToucheVolume::plus,
         false,
         false,
         {1.0, 0.5},
         {1.0, 0.5},
         "touches de volume : + 1/16 : « A » 1.0000 → 1.0000, « B » 0.5000 → 0.5000 ; maximum atteint"},
        {ToucheVolume::moins,
         false,
         false,
         {0.03, 0.5},
         {0.0, 0.4375},
         "touches de volume : \u2212 1/16 : « A » 0.0300 → 0.0000, « B » 0.5000 → 0.4375"},
        {ToucheVolume::plus,
         true,
         false,
         {0.5},
         {0.515625},
         "touches de volume : + 1/64 : « A » 0.5000 → 0.5156"},
        {ToucheVolume::plus,
         false,
         true,
         {0.1},
         {0.1625},
         "touches de volume : + 1/16 (répétition) : « A » 0.1000 → 0.1625"},
        {ToucheVolume::moins,
         true,
         true,
         {0.0},
         {0.0},
         "touches de volume : \u2212 1/64 (répétition) : « A » 0.0000 → 0.0000"},
    };
    for (const auto& exemple : cas) {
        Salon salon;
        const char* noms[] = {"A", "B"};
        for (std::size_t i = 0; i < exemple.avant.size(); ++i)
            salon.pieces.push_back(pieceTouches(noms[i], exemple.avant[i]));
        const auto plan = salon.appuie(exemple.touche, exemple.fin, exemple.repetition);
        // The doubles are compared without tolerance, so a change in the order of the arithmetic
        // can fail here.
        EXPECT_EQ(salon.volumes(), exemple.apres) << exemple.ligne;
        EXPECT_EQ(plan.ligne, exemple.ligne);
        ASSERT_TRUE(plan.reglage);
        // Looking at the first room is enough: in this table no second room reaches 1.
        EXPECT_EQ(plan.reglage->maximum, exemple.apres.front() >= 1.0) << exemple.ligne;
        EXPECT_EQ(plan.reglage->numero, 1);
        // Levels from a step are marked retenu, unlike the zeros of a mute. With no level to send,
        // this loop checks nothing.
        for (const auto& niveau : plan.niveaux)
            EXPECT_TRUE(niveau.retenu);
    }
}

TEST(PlanAppuiTouche, SansChangementAucunNiveauNEstEnvoyeMaisLAppuiCompte) {
    Salon salon({pieceTouches("A", 1.0), pieceTouches("B", 0.5)});
    // A is already at 1, so the shared gain is 0 and B does not move either; the plan is still
    // applied and reported.
    const auto plan = salon.appuie(ToucheVolume::plus);
    EXPECT_TRUE(plan.niveaux.empty());
    ASSERT_TRUE(plan.reglage);
    EXPECT_EQ(*plan.reglage,
              (ReglageTouches{ToucheVolume::plus, false, 1.0, false, true, {"A", "B"}, 1, date}));
}

TEST(PlanAppuiTouche, LeMuetGardeLesNiveauxQueLeMuetSuivantRend) {
    Salon salon({pieceTouches("A", 0.4), pieceTouches("B", 0.7)});
    auto plan = salon.appuie(ToucheVolume::muet);
    EXPECT_EQ(plan.ligne, "touches de volume : muet : « A » 0.4000 → 0.0000, « B » 0.7000 → 0.0000");
    // The zeros carry retenu false: they are the mute's, not levels chosen for the rooms.
    EXPECT_EQ(plan.niveaux, (std::vector<PlanAppuiTouche::Niveau>{{IdentifiantEnceinte("A"), 0.0, false},
                                                                  {IdentifiantEnceinte("B"), 0.0, false}}));
    EXPECT_TRUE(plan.reglage->muet);
    EXPECT_TRUE(muetTouches(salon.pieces, salon.refus, salon.niveauxAvantMuet));

    // A held mute key does nothing after its first press.
    EXPECT_EQ(salon.appuie(ToucheVolume::muet, false, true).issue, Issue::ignore);

    plan = salon.appuie(ToucheVolume::muet);
    EXPECT_EQ(plan.ligne, "touches de volume : fin du muet : « A » 0.0000 → 0.4000, « B » 0.0000 → 0.7000");
    EXPECT_EQ(salon.volumes(), (std::vector{0.4, 0.7}));
    // The levels given back are marked retenu again.
    for (const auto& niveau : plan.niveaux)
        EXPECT_TRUE(niveau.retenu);
    EXPECT_FALSE(plan.reglage->muet);
    EXPECT_TRUE(salon.niveauxAvantMuet.empty());
    // The repeated press in between was ignored, so this one is the second, not the third.
    EXPECT_EQ(plan.reglage->numero, 2);
}

TEST(PlanAppuiTouche, PlusApresLeMuetPartDesNiveauxGardes) {
    Salon salon({pieceTouches("A", 0.4), pieceTouches("B", 0.7)});
    salon.appuie(ToucheVolume::muet);
    // The step is added to the kept levels, not to the zeros: 0.4 + 0.0625 = 0.4625 and 0.7 +
    // 0.0625 = 0.7625.
    const auto plan = salon.appuie(ToucheVolume::plus);
    EXPECT_EQ(plan.ligne,
              "touches de volume : fin du muet, puis + 1/16 : « A » 0.0000 → 0.4625, « B » 0.0000 → 0.7625");
    EXPECT_TRUE(salon.niveauxAvantMuet.empty());
}

TEST(PlanAppuiTouche, UnePieceAllumeePendantLeMuetRendMuetToutEtGardeLePremierNiveau) {
    Salon salon({pieceTouches("A", 0.4)});
    salon.appuie(ToucheVolume::muet);
    // B arrives audible, so the rooms no longer count as muted and the next mute press silences
    // instead of giving levels back.
    salon.pieces.push_back(pieceTouches("B", 0.6));
    EXPECT_FALSE(muetTouches(salon.pieces, salon.refus, salon.niveauxAvantMuet));
    auto plan = salon.appuie(ToucheVolume::muet);
    EXPECT_EQ(plan.ligne, "touches de volume : muet de tout (1 pièce(s) déjà muette(s) gardent leur niveau "
                          "d'avant) : « A » 0.0000 → 0.0000, « B » 0.6000 → 0.0000");
    // A keeps the 0.4 from before the first mute. Storing its present 0 would make the end of the
    // mute leave it silent.
    EXPECT_EQ(salon.niveauxAvantMuet,
              (NiveauxAvantMuet{{IdentifiantEnceinte("A"), 0.4}, {IdentifiantEnceinte("B"), 0.6}}));
    // A is already at 0: only B is sent.
    EXPECT_EQ(plan.niveaux, (std::vector<PlanAppuiTouche::Niveau>{{IdentifiantEnceinte("B"), 0.0, false}}));
    salon.appuie(ToucheVolume::muet);
    EXPECT_EQ(salon.volumes(), (std::vector{0.4, 0.6}));
}

TEST(PlanAppuiTouche, LesNiveauxGardesDesPiecesQuiNeSontPlusCiblesSontOublies) {
    Salon salon({pieceTouches("A", 0.4), pieceTouches("B", 0.6)});
    salon.appuie(ToucheVolume::muet);
    // B leaves with its 0.6 still kept; the end of the mute must drop that entry as well as A's.
    salon.pieces.pop_back();
    salon.appuie(ToucheVolume::muet);
    EXPECT_TRUE(salon.niveauxAvantMuet.empty());
    EXPECT_EQ(salon.volumes(), (std::vector{0.4}));
}

TEST(PlanAppuiTouche, LesPiecesSansVolumeOuQuiLOntRefuseNeSontPasCiblesEtSontNommees) {
    // B has no volume, C and E have refused, and D is off, so D is neither set nor named. E has no
    // name of its own and takes the one given by nomDe.
    Salon salon({pieceTouches("A", 0.5),
                 pieceTouches("B", std::nullopt),
                 pieceTouches("C", 0.5),
                 pieceTouches("D", 0.5, false),
                 {IdentifiantEnceinte("E"), std::nullopt, true, 0.3}});
    salon.refus.insert(IdentifiantEnceinte("C"));
    salon.refus.insert(IdentifiantEnceinte("E"));
    const auto plan = salon.appuie(ToucheVolume::moins);
    EXPECT_EQ(plan.ligne,
              "touches de volume : \u2212 1/16 : « A » 0.5000 → 0.4375 ; pas réglée(s), réglage de "
              "volume refusé : « B », « C », « Enceinte E »");
    EXPECT_EQ(plan.reglage->noms, (std::vector<std::optional<std::string>>{"A"}));
}

TEST(PlanAppuiTouche, SansCibleSeulUneLigneEtRienNEstCompte) {
    Salon salon({pieceTouches("A", std::nullopt), pieceTouches("B", 0.5, false)});
    const auto plan = salon.appuie(ToucheVolume::plus);
    EXPECT_EQ(plan.issue, Issue::sansCible);
    EXPECT_EQ(plan.ligne, "touches de volume : plus retenue alors qu'aucune pièce allumée ne se règle plus "
                          "(changement arrivé entre la décision de l'écoute et ce réglage), rien réglé");
    // The plan is not applied, so the harness returns it before counting the press.
    EXPECT_EQ(salon.appuis, 0);
    EXPECT_FALSE(plan.reglage);
}

TEST(PlanAppuiTouche, RienPendantLArret) {
    const std::vector pieces{pieceTouches("A", 0.5)};
    // Called directly because the harness passes false for the stop argument, which is true here.
    const auto plan =
        planifieAppuiTouche({ToucheVolume::plus, false, false}, true, pieces, {}, {}, nomDe, 1, date);
    EXPECT_EQ(plan.issue, Issue::ignore);
    EXPECT_TRUE(plan.ligne.empty());
}

class PlanAppuiToucheFrancais : public AuralinTests::LocaleFrancaise {};

TEST_F(PlanAppuiToucheFrancais, LaLigneGardeLePointDecimal) {
    Salon salon({pieceTouches("Cuisine", 0.25)});
    // French number formatting would write 0,2500; the log line must keep the point whatever the
    // locale.
    EXPECT_EQ(salon.appuie(ToucheVolume::plus).ligne,
              "touches de volume : + 1/16 : « Cuisine » 0.2500 → 0.3125");
}
