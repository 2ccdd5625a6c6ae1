/*
 * Checks how a failed session is put down to a firewall or not, by comparing a time server's
 * report with the moments noted by the session. commence() sets the host, the requests it had
 * already made and the start; setupEnvoye() sets the instant of SETUP; the questions asked
 * afterwards read a later report against these. The reports are built by hand, with instants
 * placed around a reference, so no network is needed. The diagnosis is a coroutine that may wait,
 * so a helper runs it to its end and returns its error with the log it wrote.
 */
#include "airplay/Horloge/HorlogeSuiviDemandesTemps.hpp"

#include "fondation/Tache.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <asio/io_context.hpp>

#include <string>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using Auralin::HorlogeContinue;
using Auralin::Instant;
using E = ErreurAirPlay;

namespace {

const std::string hote = "192.168.1.20";

HorlogeBilanTemps bilanAvec(int requetes, Instant premiere, Instant derniere) {
    HorlogeBilanTemps bilan;
    auto& source = bilan.sources[hote];
    source.requetes = requetes;
    source.premiere = premiere;
    source.derniere = derniere;
    return bilan;
}

TEST(HorlogeSuiviDemandesTemps, CompteDepuisLeDebutDuSuiviSeulement) {
    const Instant t = HorlogeContinue::now();
    HorlogeSuiviDemandesTemps suivi;
    // The 5 requests already made are the baseline, so the report of 8 below counts as 3.
    suivi.commence(hote, bilanAvec(5, t - 10s, t - 1s), t);
    suivi.setupEnvoye(t + 1s);

    EXPECT_EQ(suivi.demandes(bilanAvec(8, t - 10s, t + 2s)), 3);
    // An older report with fewer requests never gives a negative count.
    EXPECT_EQ(suivi.demandes(bilanAvec(2, t - 10s, t - 1s)), 0);
    EXPECT_EQ(suivi.demandes(HorlogeBilanTemps{}), 0);

    // The start itself is included: a last request 1 ns earlier is not reported, one at exactly t
    // is.
    EXPECT_EQ(suivi.derniere(bilanAvec(6, t - 10s, t - 1ns)), std::nullopt);
    EXPECT_EQ(suivi.derniere(bilanAvec(6, t - 10s, t)), t);

    // SETUP went out at t + 1 s, so a first request at t + 1200 ms gives 200 ms. One at t - 10 s
    // gives -11 s: the sign is kept, which shows that the host was asking before SETUP.
    EXPECT_EQ(suivi.premiereApresSetup(bilanAvec(1, t + 1200ms, t + 1200ms)), 200ms);
    EXPECT_EQ(suivi.premiereApresSetup(bilanAvec(6, t - 10s, t + 2s)), -11s);
    EXPECT_EQ(suivi.premiereApresSetup(HorlogeBilanTemps{}), std::nullopt);
}

struct Diagnostic {
    std::optional<E> erreur;
    std::string journal;
};

// Runs the diagnosis to its end on its own task, cancelled at once when asked, and captures the log.
Diagnostic diagnostique(const HorlogeSuiviDemandesTemps& suivi, E echec, bool acquitte, HorlogeBilanTemps bilan,
                        bool annule = false) {
    asio::io_context io;
    Diagnostic d;
    testing::internal::CaptureStderr();
    // Named outside the co_await: gcc 12 relocates temporaries of a co_await expression bitwise, which
    // breaks a captured map.
    const std::function<HorlogeBilanTemps()> rapport = [bilan] { return bilan; };
    auto tache = Auralin::lance(io.get_executor(), [&]() -> asio::awaitable<void> {
        d.erreur = co_await suivi.diagnostiquePareFeu(echec, acquitte, rapport, "vers salon", "raop");
    });
    // Work on this io_context runs only inside run(), so the cancellation is already asked for
    // when the diagnosis reaches its wait.
    if (annule) tache.annule();
    // run() returns once no work is left, which keeps the objects captured by reference alive for
    // as long as the coroutine uses them.
    io.run();
    d.journal = testing::internal::GetCapturedStderr();
    return d;
}

TEST(HorlogeSuiviDemandesTemps, LePareFeuNExpliqueQueLesDelaisEtErreursInternesApresUnSetupAcquitte) {
    const Instant maintenant = HorlogeContinue::now();
    const Instant setup = maintenant - 4s; // long past: no wait
    const auto sansDemande = HorlogeBilanTemps{};
    const auto demandeApres = bilanAvec(1, setup + 500ms, setup + 500ms);
    // These requests end after the tracking began, at setup - 1 s, but 1 ms before SETUP. They say
    // nothing of what the speaker could reach afterwards, so they must not clear the firewall.
    const auto demandeAvant = bilanAvec(3, setup - 5s, setup - 1ms);
    struct Cas {
        const char* nom;
        E echec;
        bool acquitte;
        HorlogeBilanTemps bilan;
        bool pareFeu;
    };
    // The verdict needs three things together: a timeout or internal error, an acknowledged SETUP,
    // and no request since that SETUP. Each row expecting false breaks just one of them.
    const Cas cas[] = {
        {"délai sans demande", E::delaiDepasse(), true, sansDemande, true},
        {"erreur interne sans demande", E::erreurInterne("RECORD"), true, sansDemande, true},
        {"seulement une demande d'avant le SETUP", E::delaiDepasse(), true, demandeAvant, true},
        {"demande après le SETUP", E::delaiDepasse(), true, demandeApres, false},
        {"SETUP non acquitté", E::delaiDepasse(), false, sansDemande, false},
        {"connexion refusée", E::connexionRefusee(), true, sansDemande, false},
        {"connexion perdue", E::connexionPerdue(), true, sansDemande, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        HorlogeSuiviDemandesTemps suivi;
        suivi.commence(hote, HorlogeBilanTemps{}, setup - 1s);
        suivi.setupEnvoye(setup);
        const auto d = diagnostique(suivi, c.echec, c.acquitte, c.bilan);
        if (c.pareFeu) {
            EXPECT_EQ(d.erreur, E::pareFeu());
            // SETUP is 4 s in the past, so the pattern accepts 4000 to 4999 ms and leaves room for
            // a slow run.
            EXPECT_THAT(d.journal, testing::ContainsRegex(
                                       "\\[raop\\] erreur : vers salon : aucune demande de temps de l'enceinte "
                                       "depuis l'envoi du SETUP \\(il y a 4[0-9]{3} ms\\) et échec " +
                                       c.echec.code() + " : pare-feu probable\n$"));
        } else {
            EXPECT_EQ(d.erreur, c.echec);
            EXPECT_EQ(d.journal, "");
        }
    }
}

TEST(HorlogeSuiviDemandesTemps, SansSetupEnvoyeLErreurRevientTelleQuelle) {
    HorlogeSuiviDemandesTemps suivi;
    suivi.commence(hote, HorlogeBilanTemps{});
    // The same failure with a SETUP sent would be blamed on the firewall. Without that instant
    // there is nothing to measure from, so the error is returned unchanged.
    EXPECT_EQ(diagnostique(suivi, E::delaiDepasse(), true, HorlogeBilanTemps{}).erreur, E::delaiDepasse());
}

TEST(HorlogeSuiviDemandesTemps, AttendLaSecondeApresLeSetupMemeAnnule) {
    for (const bool annule : {false, true}) {
        SCOPED_TRACE(annule);
        HorlogeSuiviDemandesTemps suivi;
        suivi.commence(hote, HorlogeBilanTemps{});
        // 800 ms have passed, so about 200 ms remain to be waited before the verdict, and a
        // cancellation must not shorten them.
        suivi.setupEnvoye(HorlogeContinue::now() - 800ms);
        const auto d = diagnostique(suivi, E::delaiDepasse(), true, HorlogeBilanTemps{}, annule);
        EXPECT_EQ(d.erreur, E::pareFeu());
        // The verdict comes no sooner than a second after SETUP.
        const auto position = d.journal.find("il y a ");
        ASSERT_NE(position, std::string::npos) << d.journal;
        // The 7 characters of "il y a " are skipped and stoi stops at the first character that is
        // not a digit: "il y a 1003 ms" gives 1003.
        EXPECT_GE(std::stoi(d.journal.substr(position + 7)), 1000);
    }
}

} // namespace
