/*
 * Tests a reading function that is run again after each change of what it last read. The first run
 * happens in the constructor; a change only posts the next one to the executor, so these tests run
 * the executor by hand to see it.
 */
#include "fondation/SuiviContinu.hpp"

#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace Auralin;

namespace {

// Runs what is ready on the executor.
void executePrets(asio::io_context& contexte) {
    // An io_context that has run out of work stays stopped, and poll would then return at once
    // without running anything posted since.
    contexte.restart();
    contexte.poll();
}

struct Modele {
    RegistreObservation registre;
    Observable<bool> detaille{registre, false};
    Observable<int> niveau{registre, 1};
    Observable<std::string> nom{registre, "Salon"};
};

TEST(SuiviContinu, relitSurLExecuteurApresChaqueChangementDeCeQuIlALuEnDernier) {
    asio::io_context principal;
    Modele modele;
    std::vector<std::string> lus;
    SuiviContinu suivi(principal.get_executor(), [&] {
        // What is read depends on detaille, so the set of observed values changes from one run to
        // the next.
        lus.push_back(modele.detaille() ? modele.nom() : std::to_string(modele.niveau()));
    });
    EXPECT_EQ(lus, (std::vector<std::string>{"1"}));

    modele.niveau.regle(2);
    modele.niveau.regle(3);
    EXPECT_EQ(lus.size(), 1U); // not inside the change: later, on the executor
    executePrets(principal);
    EXPECT_EQ(lus, (std::vector<std::string>{"1", "3"})); // two changes, one run

    modele.nom.regle("Cuisine"); // not read last time
    executePrets(principal);
    EXPECT_EQ(lus.size(), 2U);

    modele.detaille.regle(true);
    executePrets(principal);
    modele.niveau.regle(4); // no longer read
    modele.nom.regle("Bureau");
    executePrets(principal);
    EXPECT_EQ(lus, (std::vector<std::string>{"1", "3", "Cuisine", "Bureau"}));
}

TEST(SuiviContinu, rienNeSuitSaFinPasMemeUneRelectureDejaPostee) {
    asio::io_context principal;
    Modele modele;
    int lectures = 0;
    std::optional<SuiviContinu> suivi;
    suivi.emplace(principal.get_executor(), [&] {
        (void)modele.niveau();
        ++lectures;
    });
    modele.niveau.regle(2); // posts a run
    // The run is already queued here, and must do nothing when its turn comes.
    suivi.reset();
    executePrets(principal);
    modele.niveau.regle(3);
    executePrets(principal);
    EXPECT_EQ(lectures, 1);
}

} // namespace
