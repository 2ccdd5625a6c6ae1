/*
 * Pins down what the rest of the group code may rely on in its small value types: the conversion
 * between level and decibels, the raw text of the roles, the equality and hash of output states,
 * and the starting values of an output's report. The last test covers the state stream, where a
 * subscription taken before the first publication is read only after the stream has ended. Errors
 * are compared as whole values, so a changed message fails a test just as a changed kind does.
 */
#include "airplay/Groupe/GroupeBilanSortie.hpp"
#include "airplay/Groupe/GroupeEtatSortie.hpp"
#include "airplay/Groupe/GroupeFluxEtats.hpp"
#include "airplay/Groupe/GroupeRole.hpp"
#include "airplay/Groupe/GroupeVolume.hpp"

#include "tests/commun/Boucle.hpp"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace AuralinAirPlay;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(GroupeVolume, DuNiveauAuxDecibels) {
    // Levels from 0 to 1 map linearly onto -30 to 0 dB: 0.5 gives 30 * (0.5 - 1) = -15, and
    // 0.000001 gives -29.99997. Zero and anything below it is mute, -144, not -30, and levels
    // above 1 are held at 0 dB.
    const std::pair<double, double> cas[] = {
        {0, -144}, {-0.5, -144}, {0.000001, -29.99997}, {0.5, -15}, {1, 0}, {2, 0},
    };
    for (const auto& [niveau, db] : cas) {
        EXPECT_DOUBLE_EQ(GroupeVolume::decibels(niveau), db) << niveau;
    }
    // Not a number fits no range, so it must throw instead of being clamped; the failure line is
    // reached only when nothing was thrown.
    try {
        GroupeVolume::decibels(nan);
        ADD_FAILURE() << "nan accepted";
    } catch (const ErreurAirPlay& e) {
        EXPECT_EQ(e, ErreurAirPlay::etatInvalide("volume non fini : nan"));
    }
}

TEST(GroupeVolume, DesDecibelsAuNiveauAvecUnPlancherDansLaPlageDeLEnceinte) {
    // The way back has a step at -30: exactly -30 is still audible and gives the floor 0.000001,
    // while anything lower is mute and gives 0. Above 0 dB the level stays at 1.
    const std::pair<double, double> cas[] = {
        {-144, 0}, {-30.000001, 0}, {-30, 0.000001}, {-15, 0.5}, {0, 1}, {6, 1},
    };
    for (const auto& [db, niveau] : cas) {
        EXPECT_DOUBLE_EQ(GroupeVolume::niveau(db), niveau) << db;
    }
    // Infinities are refused rather than clamped to 0 or 1, with the sign kept in the message.
    for (const double x : {inf, -inf}) {
        try {
            GroupeVolume::niveau(x);
            ADD_FAILURE() << x << " accepted";
        } catch (const ErreurAirPlay& e) {
            EXPECT_EQ(e, ErreurAirPlay::messageIllisible(std::string("volume annoncé non fini : ") +
                                                         (x > 0 ? "inf" : "-inf")));
        }
    }
    // The lowest audible levels never come back as mute.
    for (const double niveau : {0.000001, 0.0000001, 1e-300}) {
        // 1e-300 is lost when added to -30, so it comes back from exactly -30 dB; 0.0000001 gives
        // about -29.999997 dB, which would come back below the floor without being raised to it.
        EXPECT_DOUBLE_EQ(GroupeVolume::niveau(GroupeVolume::decibels(niveau)), GroupeVolume::plancher) << niveau;
    }
}

TEST(GroupeRole, ValeursBrutes) {
    EXPECT_EQ(roleDepuisValeurBrute("chef de la paire"), GroupeRole::chefDePaire);
    for (const GroupeRole role : {GroupeRole::seule, GroupeRole::chefDePaire, GroupeRole::membreDePaire}) {
        EXPECT_EQ(roleDepuisValeurBrute(valeurBrute(role)), role);
    }
    // The raw values are phrases, so neither an enumerator's name, nor another case, nor an empty
    // text is taken for a role.
    for (const char* texte : {"seule", "chefDePaire", "Enceinte seule", ""}) {
        EXPECT_EQ(roleDepuisValeurBrute(texte), std::nullopt) << texte;
    }
    EXPECT_EQ(valeurBrute(GroupeRole::membreDePaire), "membre de la paire");
}

TEST(GroupeEtatSortie, EgaliteEtHachageSuiventLeCasEtLErreur) {
    const auto delai = GroupeEtatSortie::erreur(ErreurAirPlay::delaiDepasse());
    EXPECT_EQ(delai, GroupeEtatSortie::erreur(ErreurAirPlay::delaiDepasse()));
    // Equal states must hash alike, or an unordered container would hold the same state twice.
    EXPECT_EQ(std::hash<GroupeEtatSortie>{}(delai),
              std::hash<GroupeEtatSortie>{}(GroupeEtatSortie::erreur(ErreurAirPlay::delaiDepasse())));
    EXPECT_NE(delai, GroupeEtatSortie::erreur(ErreurAirPlay::occupee()));
    EXPECT_NE(delai, GroupeEtatSortie::fermee());
    const std::vector<GroupeEtatSortie> tous{GroupeEtatSortie::fermee(),    GroupeEtatSortie::ouverture(),
                                             GroupeEtatSortie::lecture(),   GroupeEtatSortie::pause(),
                                             GroupeEtatSortie::fermeture(), delai};
    // Comparing each pair in both orders checks that a state equals itself, differs from the five
    // others, and that equality is symmetric.
    for (std::size_t i = 0; i < tous.size(); ++i)
        for (std::size_t j = 0; j < tous.size(); ++j)
            EXPECT_EQ(tous[i] == tous[j], i == j) << i << " " << j;
}

TEST(GroupeBilanSortie, ValeursInitiales) {
    const GroupeBilanSortie bilan("Salon", "127.0.0.1", GroupeRole::seule, GroupeEtatSortie::lecture(), {"OPTIONS"},
                                  true);
    EXPECT_EQ(bilan.nom, "Salon");
    EXPECT_EQ(bilan.etapes, std::vector<std::string>{"OPTIONS"});
    EXPECT_EQ(bilan.protocole, "");
    for (const auto compte : {bilan.paquets, bilan.paquetsSilence, bilan.paquetsNonPartis, bilan.erreursEnvoi,
                              bilan.blocsIgnores, bilan.blocsEnRetard, bilan.demandesDeTemps,
                              bilan.demandesRetransmission, bilan.paquetsRenvoyes, bilan.paquetsAbsents,
                              bilan.maintiensEnEchec, bilan.ecartMaxMs}) {
        EXPECT_EQ(compte, 0);
    }
    EXPECT_TRUE(bilan.evenements.empty());
    EXPECT_FALSE(bilan.derniereDemandeDeTemps || bilan.premierEnvoiEpoch || bilan.dernierEnvoiEpoch ||
                 bilan.volume || bilan.volumeOrigineDecibels || bilan.volumeRegleDecibels || bilan.volumeFinal);
    EXPECT_EQ(bilan.volumeRendu, std::nullopt);
    EXPECT_FALSE(bilan.libere);
    EXPECT_EQ(bilan.erreur, std::nullopt);
}

// A watcher that subscribes first and reads late still gets every state, in order, then the end.
TEST(GroupeFluxEtats, UnLecteurLentRecoitChaqueEtatPuisLaFin) {
    // Nothing runs on this loop until the reading below, so all the states are published before
    // the first one is read.
    asio::io_context io;
    GroupeFluxEtats flux;
    auto abonnement = flux.abonne();
    const std::vector<GroupeEtatSortie> publies{GroupeEtatSortie::ouverture(), GroupeEtatSortie::lecture(),
                                                GroupeEtatSortie::pause(), GroupeEtatSortie::lecture(),
                                                GroupeEtatSortie::erreur(ErreurAirPlay::connexionPerdue())};
    for (const auto& etat : publies)
        flux.publie(etat);
    flux.termine();
    // Published after the end, this state must not reach the subscriber: the expected list stops
    // at the lost connection.
    flux.publie(GroupeEtatSortie::fermee());

    std::vector<GroupeEtatSortie> lus;
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        // An empty optional marks the end of the stream and is what lets this loop, and so the
        // test, finish.
        while (auto etat = co_await abonnement.prochain())
            lus.push_back(*etat);
    }());
    // The reader gets six states for five publications: the closed state the stream held at
    // subscription comes first.
    std::vector<GroupeEtatSortie> attendus{GroupeEtatSortie::fermee()};
    attendus.insert(attendus.end(), publies.begin(), publies.end());
    EXPECT_EQ(lus, attendus);
}

} // namespace
