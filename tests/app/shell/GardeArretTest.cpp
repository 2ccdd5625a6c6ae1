// The stop's guard on virtual time: a main thread that answers keeps its orderly stop however long it lasts;
// one held from the start or early in the stop is taken over 5 s after the signal, one held later once it
// left a request unanswered for a second, one that waits by itself for a bounded time a second after that
// wait's end or bound; a later signal neither pushes that back nor goes unhanded.

#include "app/shell/GardeArret.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <asio/io_context.hpp>

#include <gmock/gmock.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Auralin::Duree;
using Auralin::GardeArret;
using testing::ElementsAre;

namespace {

struct Secours {
    Duree a;
    std::string nom;
    Duree silence;
};

struct Deroulement {
    Duree duree{};
    // The signals, at their instants.
    std::map<Duree, const char*> signaux{};
    // From then on the main thread runs nothing; before, it runs what it is asked every 100 ms.
    std::optional<Duree> retenuA = std::nullopt;
    // When it is held, it first says that it waits by itself this long, and that the wait is over at once
    // when `attenteFinie`; else it is held in that wait.
    Duree attente{};
    bool attenteFinie = false;
    // Right after the guard's turn at this instant, the whole process stops for 10 s; on waking, the guard
    // runs first.
    std::optional<Duree> figeA = std::nullopt;
};

class GardeArretTest : public testing::Test {
protected:
    void deroule(const Deroulement& d) {
        const auto debut = temps_.maintenant();
        GardeArret garde(temps_.executeur(), principal_.get_executor(),
                         {[this](const char* nom) { recus_.emplace_back(nom); },
                          [&](const char* nom, Duree silence) {
                              secours_.push_back({temps_.maintenant() - debut, nom, silence});
                          }});
        for (Duree instant = 0s; instant <= d.duree; instant += 100ms) {
            if (const auto signal = d.signaux.find(instant); signal != d.signaux.end())
                garde.recu(signal->second);
            if (instant == d.retenuA && d.attente > Duree{}) {
                garde.repondJusqua(temps_.maintenant() + d.attente);
                if (d.attenteFinie) garde.repondJusqua(temps_.maintenant());
            }
            if (!d.retenuA || instant < *d.retenuA) {
                principal_.restart();
                principal_.poll();
            }
            temps_.avance(100ms);
            if (instant + 100ms == d.figeA) {
                temps_.saute(10s);
                temps_.avance(0s);
            }
        }
    }

    AuralinTests::TempsVirtuel temps_{AuralinTests::TempsVirtuel::Dehors::aucun};
    asio::io_context principal_;
    std::vector<std::string> recus_;
    std::vector<Secours> secours_;
};

} // namespace

TEST_F(GardeArretTest, unFilPrincipalQuiRepondGardeSonArretPropreEtChaqueSignal) {
    deroule({.duree = 70s, .signaux = {{0s, "SIGTERM"}, {3s, "SIGINT"}, {61s, "SIGTERM"}}});
    EXPECT_THAT(recus_, ElementsAre("SIGTERM", "SIGINT", "SIGTERM"));
    EXPECT_TRUE(secours_.empty());
}

TEST_F(GardeArretTest, unFilPrincipalRetenuEstRelayeCinqSecondesApresLeSignalOuUneSecondeSansReponseApres) {
    struct Cas {
        const char* nom;
        Deroulement deroulement;
        Duree secoursA;
        Duree silence;
    };
    // The guard asks once a second: a main thread held at 2.5 s last answered at 2 s.
    const Cas cas[] = {
        // A second signal meanwhile does not push the end back.
        {"retenu dès le signal",
         {.duree = 20s, .signaux = {{0s, "SIGTERM"}, {3s, "SIGINT"}}, .retenuA = 0s},
         5s,
         5s},
        {"retenu à 2,5 s", {.duree = 20s, .signaux = {{0s, "SIGTERM"}}, .retenuA = 2500ms}, 5s, 3s},
        {"retenu à 4,5 s", {.duree = 20s, .signaux = {{0s, "SIGTERM"}}, .retenuA = 4500ms}, 6s, 2s},
        {"retenu à 30,5 s", {.duree = 40s, .signaux = {{0s, "SIGTERM"}}, .retenuA = 30500ms}, 32s, 2s},
        {"retenu dans une attente bornée de 5 s à 20,5 s",
         {.duree = 40s, .signaux = {{0s, "SIGTERM"}}, .retenuA = 20500ms, .attente = 5s},
         27s,
         1500ms},
        {"retenu après une attente bornée finie aussitôt à 20,5 s",
         {.duree = 40s,
          .signaux = {{0s, "SIGTERM"}},
          .retenuA = 20500ms,
          .attente = 5s,
          .attenteFinie = true},
         22s,
         1500ms},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        recus_.clear();
        secours_.clear();
        deroule(c.deroulement);
        ASSERT_EQ(secours_.size(), 1U);
        EXPECT_EQ(secours_[0].a, c.secoursA);
        EXPECT_EQ(secours_[0].nom, "SIGTERM");
        EXPECT_EQ(secours_[0].silence, c.silence);
        EXPECT_EQ(recus_.size(), c.deroulement.retenuA == 0s ? 0U : 1U);
    }
}

// The guard had just asked when the process stopped (a lid closed right after the logout's SIGTERM).
TEST_F(GardeArretTest, unProgrammeFigeToutEntierNEstPasPrisPourUnFilPrincipalRetenu) {
    deroule({.duree = 30s, .signaux = {{0s, "SIGTERM"}}, .figeA = 1s});
    EXPECT_THAT(recus_, ElementsAre("SIGTERM"));
    EXPECT_TRUE(secours_.empty());
}

TEST_F(GardeArretTest, sansSignalLaGardeNeDemandeRien) {
    deroule({.duree = 60s, .retenuA = 0s});
    EXPECT_TRUE(secours_.empty());
    EXPECT_EQ(principal_.poll(), 0u);
}
