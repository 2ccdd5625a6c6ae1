/*
 * Checks how a volume key event is judged from the event, the shared flags and a given time.
 * `decide` loads the flags from a table row and calls `traite`, whose verdict and resulting bit
 * mask are then compared with the row. The mask carries the state from one event to the next: a
 * taken press sets its key's bit, and the repeats and release that follow obey that bit. The first
 * test judges single events, each on new flags; the second sends presses and releases through the
 * same flags while `retient` changes.
 */
#include "app/Etat/TraitementTouche.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

using namespace Auralin;
using namespace std::chrono_literals;

namespace {

using Sens = EvenementTouche::Sens;

constexpr auto plus = ToucheVolume::plus;
constexpr auto muet = ToucheVolume::muet;

// The two `retenues` values are masks with a bit per key: 0x1 for `plus`, 0x80 for `muet`. `pris`
// and `appui` are separate because an event can be taken with no press to pass on, as a release
// is.
struct Cas {
    std::string nom;
    bool retient;
    Duree ageBattement;
    std::uint64_t retenuesAvant;
    EvenementTouche evenement;
    bool pris;
    std::optional<AppuiTouche> appui;
    std::uint64_t retenuesApres;
};

// A fixed present lets the one-second limit be tested to the nanosecond.
const Instant maintenant = Instant(std::chrono::hours(5));

VerdictTouche decide(const Cas& cas, DrapeauxTouches& drapeaux) {
    drapeaux.retient = cas.retient;
    // A negative age puts the beat ahead of the present: -3 s gives 5 h + 3 s, which still counts
    // as fresh.
    drapeaux.bat(maintenant - cas.ageBattement);
    drapeaux.appuisRetenus = cas.retenuesAvant;
    return traite(cas.evenement, drapeaux, maintenant);
}

} // namespace

TEST(TraitementTouche, DecideChaqueEvenementDesSeulsDrapeaux) {
    const EvenementTouche appuiPlus{plus, Sens::enfoncee, false, false, false};
    const EvenementTouche repetitionPlus{plus, Sens::enfoncee, true, false, false};
    const EvenementTouche relachePlus{plus, Sens::relachee, false, false, false};
    const auto avec = [](EvenementTouche evenement, bool maj, bool alt) {
        evenement.maj = maj;
        evenement.alt = alt;
        return evenement;
    };
    const AppuiTouche pris{plus, false, false};
    // A first press that is left alone also clears its bit (0x1 becomes 0), so its repeats and
    // release are left too. A release clears its own bit only: 0x81 becomes 0x80, even with a beat
    // 5 s old.
    const Cas cas[] = {
        {"premier appui pris", true, 0s, 0, appuiPlus, true, pris, 0x1},
        {"autre touche retenue gardée", true, 0s, 0x80, appuiPlus, true, pris, 0x81},
        {"touches laissées", false, 0s, 0x1, appuiPlus, false, std::nullopt, 0},
        {"battement d'une seconde pile", true, 1s, 0, appuiPlus, true, pris, 0x1},
        {"battement trop vieux d'une ns", true, 1s + 1ns, 0x1, appuiPlus, false, std::nullopt, 0},
        {"battement en avance", true, -3s, 0, appuiPlus, true, pris, 0x1},
        {"Alt seul va au système", true, 0s, 0x1, avec(appuiPlus, false, true), false, std::nullopt, 0},
        {"Maj et Alt : le pas fin", true, 0s, 0, avec(appuiPlus, true, true), true,
         AppuiTouche{plus, true, false}, 0x1},
        {"Maj seul : le pas normal", true, 0s, 0, avec(appuiPlus, true, false), true, pris, 0x1},
        {"muet a son bit", true, 0s, 0, EvenementTouche{muet, Sens::enfoncee, false, false, false}, true,
         AppuiTouche{muet, false, false}, 0x80},
        {"répétition d'un appui laissé", true, 0s, 0, repetitionPlus, false, std::nullopt, 0},
        {"répétition d'un appui pris", true, 0s, 0x1, repetitionPlus, true, AppuiTouche{plus, false, true},
         0x1},
        {"répétition avec Alt seul suit son appui", true, 0s, 0x1, avec(repetitionPlus, false, true), true,
         AppuiTouche{plus, false, true}, 0x1},
        {"répétition prise sans transmission, touches laissées", false, 0s, 0x1, repetitionPlus, true,
         std::nullopt, 0x1},
        {"répétition prise sans transmission, battement vieux", true, 2s, 0x1, repetitionPlus, true,
         std::nullopt, 0x1},
        {"relâche d'un appui pris", false, 5s, 0x81, relachePlus, true, std::nullopt, 0x80},
        {"relâche d'un appui laissé", true, 0s, 0x80, relachePlus, false, std::nullopt, 0x80},
    };
    for (const auto& exemple : cas) {
        DrapeauxTouches drapeaux;
        const auto verdict = decide(exemple, drapeaux);
        EXPECT_EQ(verdict, (VerdictTouche{exemple.pris, exemple.appui})) << exemple.nom;
        EXPECT_EQ(drapeaux.appuisRetenus.load(), exemple.retenuesApres) << exemple.nom;
    }
}

TEST(TraitementTouche, LaRelacheSuitSonAppuiQuandLaDecisionChangeEntreLesDeux) {
    DrapeauxTouches drapeaux;
    drapeaux.bat(maintenant);
    const EvenementTouche appui{plus, Sens::enfoncee, false, false, false};
    const EvenementTouche relache{plus, Sens::relachee, false, false, false};

    drapeaux.retient = true;
    EXPECT_TRUE(traite(appui, drapeaux, maintenant).pris);
    // The bit set by the press outweighs the new setting; this release clears it, so the next
    // press starts from an empty mask.
    drapeaux.retient = false;
    EXPECT_TRUE(traite(relache, drapeaux, maintenant).pris);

    EXPECT_FALSE(traite(appui, drapeaux, maintenant).pris);
    drapeaux.retient = true;
    EXPECT_FALSE(traite(relache, drapeaux, maintenant).pris);
}
