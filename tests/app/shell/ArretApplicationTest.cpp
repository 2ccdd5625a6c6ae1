// The program's stop path on virtual time: one orderly stop whatever asks for it, repeats only logged, the
// second signal under or over 60 s, and the overall bound of a stop that never ends.

#include "app/shell/ArretApplication.hpp"
#include "app/Etat/LibellesJournal.hpp"
#include "fondation/Sommeil.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

struct SortieForcee {};

class ArretApplicationTest : public testing::Test {
protected:
    // `dureeArretEtat`: how long the state's stop takes; none: there is no state (the sender did not start).
    void cree(std::optional<Auralin::Duree> dureeArretEtat) {
        Auralin::ArretApplication::Actions actions;
        actions.journal = [this](std::string_view ligne) { lignes_.emplace_back(ligne); };
        if (dureeArretEtat)
            actions.arreteEtat = [this, duree = *dureeArretEtat]() -> asio::awaitable<void> {
                lignes_.emplace_back("(arrêt de l'état)");
                co_await Auralin::dorsSansInterruption(duree);
            };
        actions.termine = [this] { termineA_.push_back(temps_.ecoule()); };
        actions.sortieForcee = [this] {
            sortieA_ = temps_.ecoule();
            throw SortieForcee{};
        };
        arret_.emplace(temps_.executeur(), std::move(actions));
    }

    AuralinTests::TempsVirtuel temps_{AuralinTests::TempsVirtuel::Dehors::aucun};
    std::optional<Auralin::ArretApplication> arret_;
    std::vector<std::string> lignes_;
    std::vector<Auralin::Duree> termineA_;
    std::optional<Auralin::Duree> sortieA_;
};

} // namespace

TEST(LibelleDuree, deuxDecimalesEtUnPointQuelleQueSoitLaLocale) {
    EXPECT_EQ(Auralin::libelle(10s), "10.00 s");
    EXPECT_EQ(Auralin::libelle(60s), "60.00 s");
    EXPECT_EQ(Auralin::libelle(1234ms), "1.23 s");
}

TEST_F(ArretApplicationTest, quitterDeuxFoisFaitUnSeulArretQuiFinitParQuitterLeProgramme) {
    cree(5s);
    arret_->demandeArret("Quitter", false);
    temps_.avance(2s);
    arret_->demandeArret("Quitter", false);
    temps_.avance(10s);
    EXPECT_THAT(lignes_, ElementsAre("arrêt propre (Quitter) : enceintes d'abord, puis capture", "(arrêt de l'état)",
                                     "Quitter : arrêt déjà en cours depuis 2.00 s", "=== Auralin quittée ==="));
    EXPECT_THAT(termineA_, ElementsAre(5s));
    EXPECT_TRUE(arret_->peutTerminer());
    // The bound of a stop that ended does nothing.
    temps_.avance(1h);
    EXPECT_FALSE(sortieA_);
}

TEST_F(ArretApplicationTest, sansEtatLArretEstImmediat) {
    cree(std::nullopt);
    arret_->demandeArret("Quitter", false);
    temps_.avance(0s);
    EXPECT_THAT(lignes_, ElementsAre("arrêt propre (Quitter) : enceintes d'abord, puis capture",
                                     "=== Auralin quittée ==="));
    EXPECT_THAT(termineA_, ElementsAre(0s));
}

TEST_F(ArretApplicationTest, unSecondSignalAvant60SecondesNeFaitQueLeDire) {
    cree(20s);
    arret_->demandeArret("signal SIGTERM", true);
    temps_.avance(10s);
    arret_->demandeArret("signal SIGINT", true);
    temps_.avance(10s);
    EXPECT_THAT(lignes_, ElementsAre("arrêt propre (signal SIGTERM) : enceintes d'abord, puis capture",
                                     "(arrêt de l'état)",
                                     "signal SIGINT : 10.00 s après le premier signal ; sortie forcée par un signal "
                                     "à partir de 60.00 s",
                                     "=== Auralin quittée ==="));
    EXPECT_THAT(termineA_, ElementsAre(20s));
}

TEST_F(ArretApplicationTest, unSignalPendantUnQuitterDevientLePremierSignalDontLesSuivantsSontMesures) {
    // The state never ends its stop: only a later signal or the bound can end the process.
    cree(24h);
    arret_->demandeArret("Quitter", false);
    temps_.avance(3s);
    arret_->demandeArret("signal SIGTERM", true);
    temps_.avance(25s);
    arret_->demandeArret("signal SIGTERM", true);
    EXPECT_THAT(lignes_, ElementsAre("arrêt propre (Quitter) : enceintes d'abord, puis capture", "(arrêt de l'état)",
                                     "signal SIGTERM : arrêt déjà en cours depuis 3.00 s ; un signal reçu 60.00 s ou "
                                     "plus après celui-ci forcera la sortie",
                                     "signal SIGTERM : 25.00 s après le premier signal ; sortie forcée par un signal "
                                     "à partir de 60.00 s"));
    EXPECT_FALSE(sortieA_);
}

TEST_F(ArretApplicationTest, unSignal60SecondesApresLePremierSortAussitotAvecLeStatut1) {
    cree(24h);
    arret_->demandeArret("signal SIGTERM", true);
    temps_.avance(1s);
    lignes_.clear();
    // Time jumps (the machine slept): the stop's bound has not run yet, the signal decides.
    temps_.saute(59s);
    EXPECT_THROW(arret_->demandeArret("signal SIGINT", true), SortieForcee);
    EXPECT_THAT(lignes_, ElementsAre("signal SIGINT : 60.00 s après le premier signal, sortie forcée (enceintes et "
                                     "capture laissées en l'état, comme après un plantage)"));
    EXPECT_THAT(termineA_, IsEmpty());
}

TEST_F(ArretApplicationTest, unArretQuiNeFinitJamaisSortCommeLaSortieForceeAuBoutDeLaBorne) {
    cree(24h);
    arret_->demandeArret("Quitter", false);
    temps_.avance(29s);
    EXPECT_FALSE(sortieA_);
    temps_.avance(1s);
    EXPECT_EQ(sortieA_, 30s);
    EXPECT_EQ(lignes_.back(), "arrêt propre pas fini après 30.00 s, sortie forcée (enceintes et capture laissées en "
                              "l'état, comme après un plantage)");
    EXPECT_THAT(termineA_, IsEmpty());
}

// The process is frozen right after the request, before the stop's tasks ever ran (a laptop's lid closed at
// logout): on waking the bound is already past, and the exit is forced at once rather than 30 s later.
TEST_F(ArretApplicationTest, laBorneCompteDepuisLaDemandeMemeQuandLesTachesDemarrentTard) {
    cree(24h);
    arret_->demandeArret("signal SIGTERM", true);
    temps_.saute(31s);
    temps_.avance(0s);
    EXPECT_EQ(sortieA_, 31s);
    EXPECT_THAT(termineA_, IsEmpty());
}
