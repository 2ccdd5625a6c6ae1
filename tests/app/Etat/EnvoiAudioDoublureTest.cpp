/*
 * Checks the scripted test double of the AirPlay audio sender, so that tests built on it can rely
 * on its behaviour. Operations run as coroutines on a virtual clock. A script set beforehand gives
 * an operation its result and delay, or holds it at a gate that the test opens later. The tests
 * compare how and when each operation ended, what cancelling its caller does, which scripts are
 * rejected, and what the double publishes, counts and logs.
 */
#include "tests/commun/EnvoiAudioDoublure.hpp"

#include "fondation/Tache.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using AuralinAirPlay::ErreurAirPlay;
using AuralinAirPlay::IdentifiantEnceinte;
using AuralinTests::EnvoiAudioDoublure;
using Appel = EnvoiAudioDoublure::Appel;
using Operation = EnvoiAudioDoublure::Operation;

namespace {

const IdentifiantEnceinte salon("SALON");
const IdentifiantEnceinte cuisine("CUISINE");

// The error an operation ended with, or "succès", and the virtual instant it ended at.
struct Fin {
    // Holds the error's code rather than its message.
    std::string issue;
    Auralin::Duree instant{};
    friend bool operator==(const Fin&, const Fin&) = default;
};

// GoogleTest prints values with this operator, so a failed comparison shows the outcome and the
// instant.
std::ostream& operator<<(std::ostream& sortie, const Fin& fin) {
    return sortie << fin.issue << " à " << std::chrono::duration<double>(fin.instant).count() << " s";
}

// Runs `operation` as a task on the test's clock; `fin` gets how and when it ended.
template <typename T>
Auralin::Tache<void> suis(AuralinTests::TempsVirtuel& temps, asio::awaitable<T> operation,
                          std::optional<Fin>& fin) {
    // The lambda captures nothing and takes parameters instead: its closure is gone once this
    // statement ends, while the coroutine frame keeps its own parameters. The operation is moved
    // into the frame, but the clock and `fin` are references and must outlive the task.
    return Auralin::lance(temps.executeur(),
                          [](AuralinTests::TempsVirtuel& t, asio::awaitable<T> op,
                             std::optional<Fin>& f) -> asio::awaitable<void> {
                              auto erreur = co_await AuralinTests::echecDe(std::move(op));
                              // `fin` stays empty until this point, which is how the tests tell
                              // that an operation is still pending.
                              f = Fin{erreur ? erreur->code() : "succès", t.ecoule()};
                          }(temps, std::move(operation), fin));
}

TEST(EnvoiAudioDoublure, chaqueAppelPrendLaReponsePrevuePourLuiDansLOrdreEtSurLHorlogeDuTest) {
    AuralinTests::TempsVirtuel temps;
    EnvoiAudioDoublure envoi;
    // The gate holds one call, the first allume, so the one for `cuisine` passes while `salon`
    // waits.
    auto porte = envoi.retiens(Operation::allume);
    envoi.repond(Operation::demarre, ErreurAirPlay::audio("format"), 2s);
    envoi.repond(Operation::regleVolume, ErreurAirPlay::volumeNonApplique());

    std::optional<Fin> volume, allumage, secondAllumage, demarrage, extinction;
    // The returned task handles are dropped here and below, and the operations carry on
    // regardless: two of them end after the first second.
    suis(temps, envoi.regleVolume(0.25, salon), volume);
    suis(temps, envoi.allume(salon), allumage);
    suis(temps, envoi.allume(cuisine), secondAllumage); // nothing left scripted: succeeds at once
    suis(temps, envoi.demarre(AuralinAirPlay::FormatEntree::stereo48k), demarrage);
    suis(temps, envoi.eteins(cuisine), extinction);
    temps.avance(1s);
    EXPECT_EQ(volume, (Fin{ErreurAirPlay::volumeNonApplique().code(), 0s}));
    EXPECT_EQ(secondAllumage, (Fin{"succès", 0s}));
    EXPECT_EQ(extinction, (Fin{"succès", 0s}));
    // At 1 s the first allume is still at its gate and demarre has half of its 2 s delay left.
    EXPECT_FALSE(allumage);
    EXPECT_FALSE(demarrage);

    // Returns true because a call was waiting. The error given here becomes that call's outcome,
    // at 1 s, the instant of opening.
    EXPECT_TRUE(porte->ouvre(ErreurAirPlay::introuvable()));
    temps.avance(1s);
    EXPECT_EQ(allumage, (Fin{ErreurAirPlay::introuvable().code(), 1s}));
    EXPECT_EQ(demarrage, (Fin{ErreurAirPlay::audio("format").code(), 2s}));
    // The log follows the order in which calls began, not ended: allume for `salon` comes second
    // although it ended after the one for `cuisine`.
    EXPECT_EQ(envoi.appels(), (std::vector<Appel>{Appel::regleVolume(0.25, salon), Appel::allume(salon),
                                                  Appel::allume(cuisine),
                                                  Appel::demarre(AuralinAirPlay::FormatEntree::stereo48k),
                                                  Appel::eteins(cuisine)}));
}

TEST(EnvoiAudioDoublure, unAppelantAnnuleALaPorteSortCommeAvecLaBibliotheque) {
    struct Cas {
        Operation operation;
        std::string attendu; // how it ends once its caller is cancelled
        bool attendLaPorte;  // whether it still waits for the gate
    };
    // Three kinds of ending under cancellation: allume and regleVolume fail with the cancellation
    // error, eteins leaves at once as a success, while demarre and arrete stay at the gate and
    // succeed once it opens.
    const std::vector<Cas> cas{
        {Operation::allume, ErreurAirPlay::annulee().code(), false},
        {Operation::regleVolume, ErreurAirPlay::annulee().code(), false},
        {Operation::eteins, "succès", false},
        {Operation::demarre, "succès", true},
        {Operation::arrete, "succès", true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(EnvoiAudioDoublure::nom(c.operation));
        AuralinTests::TempsVirtuel temps;
        EnvoiAudioDoublure envoi;
        auto porte = envoi.retiens(c.operation);
        std::optional<Fin> fin;
        // The operations may yield different types, but suis turns each into a Tache<void>, so the
        // branches share one return type. In this table, default stands for arrete.
        auto tache = [&] {
            switch (c.operation) {
            case Operation::allume:
                return suis(temps, envoi.allume(salon), fin);
            case Operation::regleVolume:
                return suis(temps, envoi.regleVolume(0.5, salon), fin);
            case Operation::eteins:
                return suis(temps, envoi.eteins(salon), fin);
            case Operation::demarre:
                return suis(temps, envoi.demarre(AuralinAirPlay::FormatEntree::stereo44k), fin);
            default:
                return suis(temps, envoi.arrete(), fin);
            }
        }();
        // Lets the operation reach the gate first, so that the cancellation strikes a waiting call
        // and not one yet to start.
        temps.avance(1s);
        tache.annule();
        temps.avance(1s);
        EXPECT_EQ(fin.has_value(), !c.attendLaPorte);
        // ouvre() tells whether somebody was still waiting: false for the three operations that
        // left on cancellation.
        EXPECT_EQ(porte->ouvre(), c.attendLaPorte);
        temps.avance(1s);
        // The cancellation comes at 1 s and the gate opens at 2 s, so the end instant shows which
        // of the two released the call.
        EXPECT_EQ(fin, (Fin{c.attendu, c.attendLaPorte ? 2s : 1s}));
    }
}

TEST(EnvoiAudioDoublure, unNiveauNonFiniEstRefuseCommeParLaBibliothequeSansPrendreLaReponsePrevue) {
    AuralinTests::TempsVirtuel temps;
    EnvoiAudioDoublure envoi;
    envoi.repond(Operation::regleVolume, ErreurAirPlay::volumeNonApplique());
    std::optional<ErreurAirPlay> refus;
    std::optional<ErreurAirPlay> suivant;
    // The closure lives until the end of this statement, so its captures are valid because
    // execute() finishes the coroutine before returning.
    temps.execute([&]() -> asio::awaitable<void> {
        // NaN is rejected before the script is consulted, which leaves the planned
        // volumeNonApplique for the next, valid call.
        refus = co_await AuralinTests::echecDe(envoi.regleVolume(std::nan(""), salon));
        suivant = co_await AuralinTests::echecDe(envoi.regleVolume(0.5, salon));
    }());
    ASSERT_TRUE(refus);
    EXPECT_EQ(refus->code(), ErreurAirPlay::etatInvalide("").code());
    EXPECT_EQ(suivant, ErreurAirPlay::volumeNonApplique());
    // The rejected call is logged too.
    EXPECT_EQ(envoi.appels().size(), 2U);
}

TEST(EnvoiAudioDoublure, refuseLesScriptsQueLeContratInterdit) {
    EnvoiAudioDoublure envoi;
    // These four cannot be scripted to fail: planning an error for them throws at once, in the
    // test that wrote the script.
    for (const auto operation : {Operation::eteins, Operation::pause, Operation::reprend, Operation::arrete})
        EXPECT_THROW(envoi.repond(operation, ErreurAirPlay::introuvable()), std::logic_error);
    // These three read state and cannot be held at a gate.
    for (const auto operation :
         {Operation::enceintesVues, Operation::etatsEnceintes, Operation::dernieresEnceintesAllumees})
        EXPECT_THROW(envoi.retiens(operation), std::logic_error);
    // Holding eteins is allowed, as the cancellation test does; it is opening its gate with an
    // error that throws.
    EXPECT_THROW(envoi.retiens(Operation::eteins)->ouvre(ErreurAirPlay::introuvable()), std::logic_error);
}

TEST(EnvoiAudioDoublure, publieCeQueLeTestPousseEtCompteLesImagesCommeLeContrat) {
    AuralinTests::TempsVirtuel temps;
    EnvoiAudioDoublure envoi;
    const AuralinAirPlay::Enceinte enceinte{salon,     "Salon",
                                            "HomePod", AuralinAirPlay::GenreEnceinte::homePod,
                                            {},        AuralinAirPlay::ExigenceAcces::aucune(),
                                            0.5,       {}};
    envoi.regleDernieresEnceintes({cuisine});
    // Ten stereo images of two samples each: ecrit() counts images, so 10 uses all 20 floats.
    const std::vector<float> echantillons(20, 0.f);
    std::vector<std::int64_t> prises;
    temps.execute([&]() -> asio::awaitable<void> {
        auto vues = envoi.enceintesVues();
        auto etats = envoi.etatsEnceintes();
        // The first value of each stream is the current state, empty here, and arrives without any
        // publication. The next call to prochain() then gets what is published below.
        auto premiereListe = co_await vues.prochain();
        auto premiersEtats = co_await etats.prochain();
        EXPECT_EQ(premiereListe, std::vector<AuralinAirPlay::Enceinte>{});
        EXPECT_EQ(premiersEtats, AuralinAirPlay::EtatsEnceintes{});
        envoi.publieEnceintes({enceinte});
        envoi.publieEtats({{salon, AuralinAirPlay::EtatEnceinte::connexion()}});
        auto liste = co_await vues.prochain();
        auto table = co_await etats.prochain();
        EXPECT_EQ(liste, std::vector{enceinte});
        EXPECT_EQ(table,
                  (AuralinAirPlay::EtatsEnceintes{{salon, AuralinAirPlay::EtatEnceinte::connexion()}}));
        auto dernieres = co_await envoi.dernieresEnceintesAllumees();
        EXPECT_EQ(dernieres, std::vector{cuisine});

        prises.push_back(envoi.ecrit(echantillons.data(), 10)); // before demarre: nothing taken
        co_await envoi.demarre(AuralinAirPlay::FormatEntree::stereo48k);
        prises.push_back(envoi.ecrit(echantillons.data(), 10));
        prises.push_back(envoi.ecrit(echantillons.data(), 0));
        co_await envoi.pause();
        prises.push_back(envoi.ecrit(echantillons.data(), 10)); // taken and dropped
        co_await envoi.reprend();
        co_await envoi.arrete();
        // Stopped, the double takes nothing, as before the start. A pause differs: it reports
        // images as taken.
        prises.push_back(envoi.ecrit(echantillons.data(), 10));
    }());
    EXPECT_EQ(prises, (std::vector<std::int64_t>{0, 10, 0, 10, 0}));
    // The image count covers just the write between demarre and pause. The write during the pause
    // returned 10 but adds nothing.
    EXPECT_EQ(envoi.imagesRecues(), 10);
    // Neither ecrit() nor the test's own publications appear in the log.
    EXPECT_EQ(envoi.appels(),
              (std::vector<Appel>{Appel::de(Operation::enceintesVues), Appel::de(Operation::etatsEnceintes),
                                  Appel::de(Operation::dernieresEnceintesAllumees),
                                  Appel::demarre(AuralinAirPlay::FormatEntree::stereo48k),
                                  Appel::de(Operation::pause), Appel::de(Operation::reprend),
                                  Appel::de(Operation::arrete)}));
}

} // namespace
