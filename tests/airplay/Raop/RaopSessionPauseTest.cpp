/*
 * Checks pausing, resuming and closing a session against a fake speaker on virtual time. A pause
 * is accepted only while playing and sends a FLUSH; a resume is accepted only while paused and
 * sends its progress in the background, so tests let a little time pass before they read it. The
 * closing tests call `ferme` during a pause, several times at once, during an opening and after a
 * loss, and check the volume given back, the requests sent and the state left behind.
 */
#include "tests/airplay/Raop/BancSession.hpp"

#include "fondation/Sommeil.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using Tests::BancSession;
using Consigne = Tests::EnceinteFactice::Consigne;

namespace {

// Reads states until one of the wanted kind, dropping those before it. Each call consumes what it
// reads, so successive calls on one subscription check an order. It also returns when the stream
// ends.
asio::awaitable<void> attendsEtat(Auralin::Flux<RaopEtat>::Abonnement& etats, RaopEtat::Cas cas) {
    for (;;) {
        auto etat = co_await etats.prochain();
        if (!etat || etat->cas() == cas) co_return;
    }
}

// Takes one session through its states and tries each command where it is not allowed: a refused
// command gives `etatInvalide` and leaves the state as it was, so the sequence can go on.
TEST(RaopSessionPause, PauseRepriseEtLeursRefus) {
    BancSession banc(RaopReglages(), -25.0);
    banc.enceinte.tientVolume(-25);
    banc.temps.execute([&]() -> asio::awaitable<void> {
        auto refus = co_await AuralinTests::echecDe(banc.session->pause());
        EXPECT_EQ(refus, ErreurAirPlay::etatInvalide("pause demandée hors lecture"));
        co_await banc.session->ouvre();
        refus = co_await AuralinTests::echecDe(banc.session->reprend());
        EXPECT_EQ(refus, ErreurAirPlay::etatInvalide("reprise demandée hors pause"));

        // No packet sent yet: the FLUSH names the clock's present.
        const auto avantPause = banc.horloge->rtpAEnvoyer();
        // The clock was read just before, and no virtual time passes until the FLUSH is built, so
        // the two RTP times can be compared exactly.
        co_await banc.session->pause();
        auto etat = co_await banc.session->etat();
        EXPECT_EQ(etat, RaopEtat::pause());
        const auto flush = banc.enceinte.requetes().back();
        EXPECT_EQ(flush.ligne(), "FLUSH " + banc.url());
        EXPECT_EQ(flush.entete("Range"), "npt=0-");
        // A missing header becomes an empty text and fails the check below. Only the end is
        // compared, which leaves the sequence number free.
        const auto infoRTP = flush.entete("RTP-Info").value_or("");
        EXPECT_TRUE(infoRTP.ends_with(";rtptime=" + std::to_string(avantPause))) << infoRTP;
        // A second pause is refused, not silently accepted, with the same error as a pause before
        // the opening.
        refus = co_await AuralinTests::echecDe(banc.session->pause());
        EXPECT_EQ(refus, ErreurAirPlay::etatInvalide("pause demandée hors lecture"));

        // A paused session takes volumes.
        co_await banc.session->regleVolume(-20);

        // Moves the clock on, so that the progress expected below can only match the instant of
        // the resume, not that of the pause.
        co_await Auralin::dors(2s);
        const auto reprise = banc.horloge->rtpAEnvoyer();
        co_await banc.session->reprend();
        etat = co_await banc.session->etat();
        EXPECT_EQ(etat, RaopEtat::lecture());
        // The progress goes out on its own; the resume did not wait for it.
        co_await Auralin::dors(10ms);
        auto bilan = co_await banc.session->bilan();
        EXPECT_EQ(bilan.etapes.back().nom, "SET_PARAMETER progress (reprise)");
        const auto debut = std::to_string(reprise);
        // All three fields hold the RTP time read just before the resume.
        EXPECT_EQ(bilan.progressions.back(), debut + "/" + debut + "/" + debut);
        const auto synchro = bilan.synchro.value_or(HorlogeBilanSynchro{});
        EXPECT_GT(synchro.envoyes, 0);
    }());
}

// The refusal of the FLUSH reaches the caller of `pause`, yet the session is paused all the same.
// A caller must therefore not take this error to mean that playback goes on; `reprend` is what
// brings it back.
TEST(RaopSessionPause, UnFlushRefuseLaisseEnPauseEtLaRepriseFonctionne) {
    BancSession banc;
    banc.enceinte.regle("FLUSH", Consigne::reponse(453), 1);
    auto etats = banc.session->etats();
    banc.temps.execute([&]() -> asio::awaitable<void> {
        co_await banc.session->ouvre();
        const auto echec = co_await AuralinTests::echecDe(banc.session->pause());
        EXPECT_EQ(echec, ErreurAirPlay::occupee());
        auto etat = co_await banc.session->etat();
        EXPECT_EQ(etat, RaopEtat::pause());
        co_await banc.session->reprend();
        etat = co_await banc.session->etat();
        EXPECT_EQ(etat, RaopEtat::lecture());
        // The subscription dates from before the opening and still holds the states passed since.
        // Reading them in order shows that the pause was published despite the refused FLUSH.
        co_await attendsEtat(etats, RaopEtat::Cas::lecture);
        co_await attendsEtat(etats, RaopEtat::Cas::pause);
        co_await attendsEtat(etats, RaopEtat::Cas::lecture);
    }());
}

TEST(RaopSessionPause, ProgressionDeRepriseSelonLesReglages) {
    // `progressions` is the total expected over the whole session. With `fluxApres` it is 2: one
    // from the opening and one for the two resumes together.
    struct Cas {
        const char* nom;
        RaopProgression progression;
        std::size_t progressions;
    };
    for (const auto& c : {Cas{"sans progression", RaopProgression::aucune, 0},
                          Cas{"une par instant de reprise", RaopProgression::fluxApres, 1 + 1}}) {
        SCOPED_TRACE(c.nom);
        RaopReglages reglages;
        reglages.progression = c.progression;
        BancSession banc(reglages);
        banc.temps.execute([&]() -> asio::awaitable<void> {
            co_await banc.session->ouvre();
            co_await Auralin::dors(1s);
            // Twice at the same instant of the clock: one progress.
            for (int i = 0; i < 2; ++i) {
                // Neither call takes virtual time here, so both resumes fall on the same RTP time.
                // The second adds nothing: the total is 2, not 3.
                co_await banc.session->pause();
                co_await banc.session->reprend();
            }
            // Progress is sent in the background; counting at once could miss one still on its
            // way.
            co_await Auralin::dors(1s);
            const auto bilan = co_await banc.session->bilan();
            EXPECT_EQ(bilan.progressions.size(), c.progressions);
        }());
    }
}

// The pause has already sent its FLUSH, so closing goes without the final one but still restores
// the volume: the speaker starts at -25, the opening sets -20, and the close returns it to -25
// before the session ends with TEARDOWN.
TEST(RaopSessionPause, FermetureEnPauseRendLeVolumeSansFlush) {
    BancSession banc;
    banc.enceinte.tientVolume(-25);
    banc.temps.execute([&]() -> asio::awaitable<void> {
        co_await banc.session->ouvre(-20.0);
        co_await banc.session->pause();
        const auto final = co_await banc.session->ferme();
        EXPECT_EQ(final, RaopVolumeFinal::remis(-25, true));
        const auto etapes = co_await banc.etapes();
        EXPECT_EQ(std::ranges::count(etapes, "FLUSH (fin)"), 0);
        EXPECT_EQ(etapes.back(), "TEARDOWN");
        // Read from the speaker itself, so the result announced by `ferme` is not taken at its
        // word.
        EXPECT_EQ(banc.enceinte.volume(), -25);
    }());
}

TEST(RaopSessionFermeture, TroisFermeturesUnSeulTeardown) {
    BancSession banc;
    banc.temps.execute([&]() -> asio::awaitable<void> {
        co_await banc.session->ouvre();
        // All three are started before any result is awaited, so the closes overlap. One does the
        // work and the others receive its result, even the one called with a different argument.
        auto a = Auralin::lance(banc.temps.executeur(), banc.session->ferme());
        auto b = Auralin::lance(banc.temps.executeur(), banc.session->ferme());
        auto c = Auralin::lance(banc.temps.executeur(), banc.session->ferme(false));
        const auto fa = co_await a.resultat();
        const auto fb = co_await b.resultat();
        const auto fc = co_await c.resultat();
        EXPECT_EQ(fa, RaopVolumeFinal::nonTouche());
        EXPECT_EQ(fb, fa);
        EXPECT_EQ(fc, fa);
        EXPECT_EQ(std::ranges::count(banc.requetes(), "TEARDOWN"), 1);
        const auto etat = co_await banc.session->etat();
        EXPECT_EQ(etat, RaopEtat::fermee());
    }());
}

TEST(RaopSessionFermeture, FermeturePendantLOuvertureLArreteAuPasSuivant) {
    BancSession banc;
    // The answer comes after 1 s and the close at 500 ms, in the middle of the exchange.
    banc.enceinte.regle("ANNOUNCE", Consigne::reponse().apres(1s));
    banc.temps.execute([&]() -> asio::awaitable<void> {
        auto ouverture = Auralin::lance(banc.temps.executeur(), banc.session->ouvre());
        co_await Auralin::dors(500ms);
        const auto final = co_await banc.session->ferme();
        EXPECT_EQ(final, RaopVolumeFinal::nonTouche());
        const auto echec = co_await AuralinTests::echecDe(ouverture.resultat());
        // The caller of the opening gets the same error as if it had cancelled the opening itself.
        EXPECT_EQ(echec, ErreurAirPlay::annulee());
        const auto etapes = co_await banc.etapes();
        EXPECT_EQ(etapes.back(), "abandon");
        // The ANNOUNCE completed; nothing followed it.
        EXPECT_EQ(banc.enceinte.lignes().back(), "ANNOUNCE " + banc.url());
        const auto etat = co_await banc.session->etat();
        // An opening stopped by a close ends in error, not in `fermee`, which is the state left by
        // closing an open session.
        EXPECT_EQ(etat, RaopEtat::erreur(ErreurAirPlay::annulee()));
    }());
}

TEST(RaopSessionFermeture, FermetureApresPerteGardeLErreur) {
    BancSession banc;
    banc.temps.execute([&]() -> asio::awaitable<void> {
        co_await banc.session->ouvre();
        banc.enceinte.fermeConnexions();
        // The closed connection is noticed at the keep-alive's next look, not at once; two seconds
        // leave time for it.
        co_await Auralin::dors(2s);
        const auto perte = ErreurAirPlay::sessionPerdue(ErreurAirPlay::CausePerte::fermeeParEnceinte);
        auto etat = co_await banc.session->etat();
        EXPECT_EQ(etat, RaopEtat::erreur(perte));
        const auto final = co_await banc.session->ferme();
        EXPECT_EQ(final, RaopVolumeFinal::nonTouche());
        etat = co_await banc.session->etat();
        // Closing does not replace the error with `fermee`, so the cause of the loss can still be
        // read afterwards.
        EXPECT_EQ(etat, RaopEtat::erreur(perte));
    }());
}

} // namespace
