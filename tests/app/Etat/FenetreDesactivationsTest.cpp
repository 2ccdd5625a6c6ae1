#include "app/Etat/FenetreDesactivations.hpp"

#include <gtest/gtest.h>

#include <chrono>

using namespace Auralin;
using namespace std::chrono_literals;

TEST(FenetreDesactivations, AbandonneAuSixiemeEnDixSecondes) {
    FenetreDesactivations fenetre;
    const Instant debut(1h);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(fenetre.note(debut + i * 1s)) << i;
    EXPECT_TRUE(fenetre.note(debut + 9s));
}

TEST(FenetreDesactivations, OublieCeuxDePlusDeDixSecondes) {
    FenetreDesactivations fenetre;
    const Instant debut(1h);
    for (int i = 0; i < 5; ++i)
        fenetre.note(debut + i * 1s);
    // The first is exactly 10 s old: it still counts.
    EXPECT_TRUE(fenetre.note(debut + 10s));

    FenetreDesactivations autre;
    for (int i = 0; i < 5; ++i)
        autre.note(debut + i * 1s);
    // Now the first is 10 s and 1 ns old.
    EXPECT_FALSE(autre.note(debut + 10s + 1ns));
}
