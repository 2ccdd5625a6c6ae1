/*
 * Checks how a session treats the speaker's volume: it learns the level it found, sets the one
 * asked for, during the opening or while playing, and gives the first one back at the close. Each
 * test scripts the speaker's answers through banc.enceinte, runs the session on virtual time, then
 * compares the outcome, the steps and figures of bilan(), and the requests the speaker received.
 * The rule behind most cases is that nothing is set until the origin is known, since the close
 * could not restore it otherwise.
 */
#include "tests/airplay/Raop/BancSession.hpp"

#include "fondation/Sommeil.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using Tests::BancSession;
using Consigne = Tests::EnceinteFactice::Consigne;

namespace {

// The steps and requests of a default opening.
constexpr std::size_t etapesOuverture = 8;
// One fewer than the steps, because connecting is logged as a step but sends no request. Both
// counts are offsets given to banc.requetes() and banc.etapes(), so that a test compares only what
// comes after the common part of the opening; a change in the opening sequence must be carried
// over here.
constexpr std::size_t requetesOuverture = 7;

// Counts exact matches of the whole line, so the number of decimals in a volume request matters.
std::size_t compte(const std::vector<std::string>& lignes, const std::string& ligne) {
    return static_cast<std::size_t>(std::ranges::count(lignes, ligne));
}

// Shows the whole cycle: the opening reads -24, sets -20 and waits under silence until the speaker
// reports it, then the close puts -24 back before saying goodbye.
TEST(RaopSessionVolume, RegleRelitLeVolumeDeDepartSousSilencePuisLeRendALaFermeture) {
    BancSession banc;
    // The speaker announces a new volume 300 ms after acknowledging it.
    banc.enceinte.tientVolume(-24, 300ms);
    banc.temps.execute([&]() -> asio::awaitable<void> {
        co_await banc.session->ouvre(-20.0);
        auto bilan = co_await banc.session->bilan();
        auto etapes = co_await banc.etapes(etapesOuverture);
        const std::vector<std::string> volume{"silence avant le volume", "GET_PARAMETER volume",
                                              "SET_PARAMETER volume", "silence jusqu'au volume appliqué"};
        EXPECT_EQ(etapes, volume);
        // Indexing is only valid with all 8 + 4 steps present; a wrong list has already been
        // reported by the comparison above.
        if (bilan.etapes.size() == etapesOuverture + volume.size()) {
            EXPECT_EQ(bilan.etapes[etapesOuverture].duree, 800ms);
            // An agreement read at 300 ms does not end the wait before 800 ms.
            EXPECT_EQ(bilan.etapes.back().duree, 800ms);
            EXPECT_EQ(bilan.etapes.back().complement, "volume annoncé par l'enceinte");
        }
        EXPECT_EQ(bilan.volumeOrigineDecibels, -24);
        EXPECT_EQ(bilan.sourceVolumeOrigine, RaopSourceVolume::parametre);
        // This is the level set by the session, kept apart from the origin of -24, which the reads
        // that follow the setting must not overwrite.
        EXPECT_EQ(bilan.volumeRegleDecibels, -20);
        EXPECT_EQ(bilan.volumesDemandes, 1);
        EXPECT_TRUE(bilan.volumeConfirme);
        EXPECT_GT(bilan.audio.silences, 0);
        auto requetes = banc.requetes(requetesOuverture);
        // Pads the list with empty strings when requests are missing, so that the two accesses
        // below stay in range and fail as plain mismatches.
        requetes.resize(std::max<std::size_t>(requetes.size(), 2));
        EXPECT_EQ(requetes[0], "GET_PARAMETER volume");
        EXPECT_EQ(requetes[1], "SET_PARAMETER volume: -20.000000");
        // Read back every 100 ms from the acknowledgement to 800 ms.
        EXPECT_EQ(compte(requetes, "GET_PARAMETER volume"), 1U + 9U);

        const auto final = co_await banc.session->ferme();
        EXPECT_EQ(final, RaopVolumeFinal::remis(-24, true));
        EXPECT_EQ(banc.enceinte.volume(), -24);
        // Skips the 8 steps of the opening and the 4 of the starting volume, which leaves those
        // added by the close.
        etapes = co_await banc.etapes(etapesOuverture + volume.size());
        const std::vector<std::string> fin{"FLUSH (fin)", "silence avant la remise du volume",
                                           "SET_PARAMETER volume (remise)", "TEARDOWN"};
        // The order matters: the FLUSH comes first so that the group's audio is over before the
        // level changes, and the volume goes back before TEARDOWN, which ends the session it is
        // sent in.
        EXPECT_EQ(etapes, fin);
        requetes = banc.requetes();
        EXPECT_EQ(compte(requetes, "SET_PARAMETER volume: -24.000000"), 1U);
        EXPECT_EQ(requetes.back(), "TEARDOWN");
        bilan = co_await banc.session->bilan();
        EXPECT_TRUE(bilan.teardownAcquitte);
        EXPECT_EQ(bilan.volumeFinal, final);
    }());
}

// A speaker muted before the room is turned on: its mute is what the close gives back, never the level the
// room starts at.
TEST(RaopSessionVolume, UneEnceinteMuetteJoueAuVolumeDemandeEtRedevientMuetteALaFermeture) {
    BancSession banc;
    banc.enceinte.tientVolume(-144);
    banc.temps.execute([&]() -> asio::awaitable<void> {
        co_await banc.session->ouvre(-22.5);
        const auto bilan = co_await banc.session->bilan();
        // The mute value lies far below the -30 dB end of the normal range, yet it is kept as a
        // true origin and not taken for an unreadable volume.
        EXPECT_EQ(bilan.volumeOrigineDecibels, -144);
        EXPECT_EQ(bilan.volumeRegleDecibels, -22.5);
        EXPECT_TRUE(bilan.volumeConfirme);
        EXPECT_EQ(banc.enceinte.volume(), -22.5);

        const auto final = co_await banc.session->ferme();
        EXPECT_EQ(final, RaopVolumeFinal::remis(-144, true));
        // Asks the speaker itself, not the session's account of it: the mute must have been sent
        // back as -144, without being raised to the lowest audible level.
        EXPECT_EQ(banc.enceinte.volume(), -144);
    }());
}

TEST(RaopSessionVolume, VolumeAvantRecordALaFaconDuTemoin) {
    RaopReglages reglages;
    // Moves the origin read and the setting ahead of RECORD, so the silence and the read-back of
    // the default opening do not take place.
    reglages.volumeAvantRecord = true;
    reglages.amorce = false;
    BancSession banc(reglages);
    banc.enceinte.tientVolume(-24);
    banc.temps.execute([&]() -> asio::awaitable<void> {
        // Anything under -30 dB is sent as mute, so -45 becomes -144.
        co_await banc.session->ouvre(-45.0);
        // On this path the volume is written with one decimal, "-144.0", whereas the default path
        // writes six; the text is compared as it stands.
        const std::vector<std::string> attendues{"GET_PARAMETER volume", "SET_PARAMETER volume: -144.0", "RECORD",
                                                 "SET_PARAMETER progress: "};
        // Only five requests come before the volume here, GET /info to SETUP, as RECORD and the
        // progress now follow it; requetesOuverture would skip too far.
        auto requetes = banc.requetes(5);
        requetes.resize(std::min(requetes.size(), attendues.size()));
        // The figures of the progress change with the clock, so only its prefix is compared.
        if (requetes.size() == attendues.size()) requetes[3].resize(attendues[3].size());
        EXPECT_EQ(requetes, attendues);
        // Index 6 is the volume setting: five requests up to SETUP, then the read at 5. It must go
        // out without a Session header.
        const auto setParameter = banc.enceinte.requetes().at(6);
        EXPECT_FALSE(setParameter.entete("Session"));
        // Connecting plus the five requests up to SETUP make six steps to skip; only the two
        // volume steps that follow are compared.
        auto etapes = co_await banc.etapes(6);
        etapes.resize(2);
        const std::vector<std::string> noms{"GET_PARAMETER volume (origine, avant RECORD)",
                                            "SET_PARAMETER volume (avant RECORD)"};
        EXPECT_EQ(etapes, noms);
        auto bilan = co_await banc.session->bilan();
        EXPECT_EQ(bilan.volumeRegleDecibels, -144);
        // The speaker acknowledged the setting but nothing read it back on this path, so it is not
        // reported as confirmed; the level reported is the -144 sent, not the -45 asked for.
        EXPECT_FALSE(bilan.volumeConfirme);
    }());
}

// Each way the starting volume can end an opening, with the step it is reported at.
TEST(RaopSessionVolume, EchecsDuVolumeDeDepart) {
    // One failure to play: prepare scripts the speaker, erreur is what ouvre() must throw and
    // publish, etape names the first step logged with an error, and volumeEnvoye tells whether a
    // volume request left the session, even if it was then refused. With avantRecord, the volume
    // is handled before RECORD.
    struct Cas {
        const char* nom;
        std::function<void(Tests::EnceinteFactice&)> prepare;
        ErreurAirPlay erreur;
        std::string etape;
        bool volumeEnvoye;
        bool avantRecord = false;
    };
    const std::vector<Cas> cas{
        // The client ends the connection on a time-out: the read's own step says so, nothing more is sent.
        {"lecture sans réponse",
         [](auto& e) {
             e.tientVolume(-24);
             e.regle("GET_PARAMETER", Consigne::silence());
         },
         ErreurAirPlay::connexionPerdue(), "GET_PARAMETER volume", false},
        {"origine illisible", [](auto& e) { e.regle("GET_PARAMETER", Consigne::reponse(404)); },
         ErreurAirPlay::volumeIllisible(), "volume", false},
        {"origine illisible avant RECORD", [](auto& e) { e.regle("GET_PARAMETER", Consigne::reponse(404)); },
         ErreurAirPlay::volumeIllisible(), "volume", false, true},
        {"réglage refusé",
         [](auto& e) {
             e.tientVolume(-24);
             // The progress after RECORD is refused too, which does not stop an opening.
             e.regle("SET_PARAMETER", Consigne::reponse(403));
         },
         ErreurAirPlay::accesRefuse(), "SET_PARAMETER volume", true},
        {"volume acquitté jamais appliqué", [](auto& e) { e.tientVolume(-24, 1h); },
         ErreurAirPlay::volumeNonApplique(), "silence jusqu'au volume appliqué", true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        RaopReglages reglages;
        reglages.volumeAvantRecord = c.avantRecord;
        // A new bench for each case, since a session opens only once and the rules scripted on a
        // speaker would carry over to the next case.
        BancSession banc(reglages);
        c.prepare(banc.enceinte);
        // Taken before the opening so that the published erreur is found in the stream below.
        auto etats = banc.session->etats();
        banc.temps.execute([&]() -> asio::awaitable<void> {
            const auto echec = co_await AuralinTests::echecDe(banc.session->ouvre(-20.0));
            EXPECT_EQ(echec, c.erreur);
            auto bilan = co_await banc.session->bilan();
            // Takes the first step with an error. In the refused setting, the progress was refused
            // earlier, so this also checks that its step carries no error of its own.
            const auto enEchec = std::ranges::find_if(bilan.etapes, [](const auto& e) { return e.erreur.has_value(); });
            EXPECT_EQ(enEchec == bilan.etapes.end() ? "" : enEchec->nom, c.etape);
            EXPECT_EQ(bilan.etat, RaopEtat::erreur(c.erreur));
            EXPECT_EQ(bilan.volumesDemandes, c.volumeEnvoye ? 1 : 0);
            const auto requetes = banc.requetes();
            // A volume that fails before RECORD must stop the opening there; in the other cases
            // RECORD has already gone out once.
            EXPECT_EQ(std::ranges::count(requetes, "RECORD"), c.avantRecord ? 0 : 1);
            std::optional<RaopEtat> dernier;
            // Waits for the published error only if the opening failed. Otherwise no erreur need
            // ever come and prochain() could wait without end; dernier then stays empty and the
            // check below fails.
            while (echec && (!dernier || dernier->cas() != RaopEtat::Cas::erreur)) {
                auto etat = co_await etats.prochain();
                dernier = *etat;
            }
            EXPECT_EQ(dernier, RaopEtat::erreur(c.erreur));
        }());
    }
}

TEST(RaopSessionVolume, EnLectureLitLOrigineUneFoisBorneEtRefuseCeQuIlFaut) {
    // The -25 is the volume known from discovery while the speaker really holds -24; the
    // difference shows which of the two the session used as its origin.
    BancSession banc(RaopReglages(), -25.0);
    banc.enceinte.tientVolume(-24);
    banc.temps.execute([&]() -> asio::awaitable<void> {
        auto refus = co_await AuralinTests::echecDe(banc.session->regleVolume(-10));
        EXPECT_EQ(refus, ErreurAirPlay::etatInvalide("volume réglé hors d'une session ouverte"));
        co_await banc.session->ouvre();
        auto bilan = co_await banc.session->bilan();
        // A volume known from discovery spares the opening its own read, so the origin is
        // provisional at this point.
        EXPECT_EQ(bilan.sourceVolumeOrigine, RaopSourceVolume::decouverte);

        refus = co_await AuralinTests::echecDe(banc.session->regleVolume(std::nan("")));
        EXPECT_EQ(refus, ErreurAirPlay::etatInvalide("volume non fini : nan"));
        refus = co_await AuralinTests::echecDe(banc.session->regleVolumeNiveau(INFINITY));
        EXPECT_EQ(refus, ErreurAirPlay::etatInvalide("volume non fini : inf"));
        // An empty list proves two things: the opening sent no volume read, and the non-finite
        // values were refused before reaching the speaker.
        EXPECT_EQ(banc.requetes(requetesOuverture), std::vector<std::string>{});

        // Goes through the bounds: 3 is brought down to 0, -45 falls under the range and becomes
        // the mute -144, while -30 is the lowest level sent unchanged, as is -29.95 just above it.
        for (double v : {-10.0, 3.0, -45.0, -30.0, -29.95})
            co_await banc.session->regleVolume(v);
        // A level of 0 to 1 is spread over -30 to 0 dB, so 0.5 gives -30 + 0.5 × 30 = -15.
        co_await banc.session->regleVolumeNiveau(0.5);
        const std::vector<std::string> attendues{
            "GET_PARAMETER volume",           "SET_PARAMETER volume: -10.000000", "SET_PARAMETER volume: 0.000000",
            "SET_PARAMETER volume: -144.000000", "SET_PARAMETER volume: -30.000000",
            "SET_PARAMETER volume: -29.950000", "SET_PARAMETER volume: -15.000000"};
        // One read only, before the first setting; the five that follow reuse the origin. Reading
        // again would take a level set by the session for the speaker's own.
        EXPECT_EQ(banc.requetes(requetesOuverture), attendues);
        bilan = co_await banc.session->bilan();
        // The value read just before the first setting replaces the -25 from discovery, so the
        // close restores what the speaker really had.
        EXPECT_EQ(bilan.volumeOrigineDecibels, -24);
        EXPECT_EQ(bilan.sourceVolumeOrigine, RaopSourceVolume::parametre);
        // Five settings in decibels and one by level; the refused calls do not count.
        EXPECT_EQ(bilan.volumesDemandes, 6);
        EXPECT_EQ(bilan.volumeRegleDecibels, -15);
        EXPECT_EQ(bilan.etapes[etapesOuverture].nom, "GET_PARAMETER volume (origine)");
        EXPECT_EQ(bilan.etapes.back().nom, "SET_PARAMETER volume (lecture)");

        const auto final = co_await banc.session->ferme();
        EXPECT_EQ(final, RaopVolumeFinal::remis(-24, true));
        refus = co_await AuralinTests::echecDe(banc.session->regleVolume(-10));
        EXPECT_EQ(refus, ErreurAirPlay::etatInvalide("volume réglé hors d'une session ouverte"));
    }());
}

// A speaker that tells its volume neither in GET /info nor in discovery: the opening reads it, so that the
// room is lit at the level it plays at, and the first volume set goes out without a read before it.
TEST(RaopSessionVolume, SansVolumeAnnonceLOuvertureLitCeluiDeLEnceinte) {
    // Without a second argument the bench announces no volume, unlike the tests that pass -25.
    BancSession banc;
    banc.enceinte.tientVolume(-24);
    banc.temps.execute([&]() -> asio::awaitable<void> {
        co_await banc.session->ouvre();
        const auto bilan = co_await banc.session->bilan();
        EXPECT_EQ(bilan.volumeOrigineDecibels, -24);
        EXPECT_EQ(bilan.sourceVolumeOrigine, RaopSourceVolume::parametre);
        EXPECT_EQ(bilan.etapes.back().nom, "GET_PARAMETER volume (origine)");
        co_await banc.session->regleVolume(-10);
        // The read listed here is the opening's own; since its result is a real reading of the
        // speaker, the first setting can go out directly.
        const std::vector<std::string> requetes{"GET_PARAMETER volume", "SET_PARAMETER volume: -10.000000"};
        EXPECT_EQ(banc.requetes(requetesOuverture), requetes);
    }());
}

TEST(RaopSessionVolume, SansOrigineConnueRienNEstEnvoyeNiRendu) {
    BancSession banc;
    banc.enceinte.regle("GET_PARAMETER", Consigne::reponse(404));
    banc.temps.execute([&]() -> asio::awaitable<void> {
        co_await banc.session->ouvre();
        // Done twice to show that a failed read is not remembered as final: each call tries again
        // before refusing.
        for (int i = 0; i < 2; ++i) {
            const auto refus = co_await AuralinTests::echecDe(banc.session->regleVolume(-10));
            EXPECT_EQ(refus, ErreurAirPlay::volumeIllisible());
        }
        // The opening's read, then one more before each refusal.
        const std::vector<std::string> lectures(3, "GET_PARAMETER volume");
        // No SET_PARAMETER follows the reads: without an origin to restore, the session refuses to
        // change the level, and the opening itself still succeeds.
        EXPECT_EQ(banc.requetes(requetesOuverture), lectures);
        const auto final = co_await banc.session->ferme();
        EXPECT_EQ(final, RaopVolumeFinal::nonTouche());
    }());
}

TEST(RaopSessionVolume, UnAppelantAnnuleNInterromptPasLeReglage) {
    BancSession banc(RaopReglages(), -25.0);
    banc.enceinte.tientVolume(-25);
    banc.temps.execute([&]() -> asio::awaitable<void> {
        co_await banc.session->ouvre();
        // The acknowledgement is held for 2 s, so that the cancellation at 1 s falls while the
        // request is under way.
        banc.enceinte.regle("SET_PARAMETER", Consigne::reponse().apres(2s), 1);
        const auto debut = banc.temps.maintenant();
        auto appel = Auralin::lance(banc.temps.executeur(), banc.session->regleVolume(-10));
        co_await Auralin::dors(1s);
        appel.annule();
        const auto echec = co_await AuralinTests::echecDe(appel.resultat());
        // The cancelled caller still gets a normal result: once sent, the setting runs to its end
        // so that the session knows what the speaker holds.
        EXPECT_FALSE(echec);
        // The call lasts the full 2 s of the answer, not the 1 s after which it was cancelled.
        EXPECT_EQ(banc.temps.maintenant() - debut, 2s);
        auto bilan = co_await banc.session->bilan();
        EXPECT_EQ(bilan.volumeRegleDecibels, -10);
        EXPECT_TRUE(bilan.etapes.back().reussie());
    }());
}

// A read that the speaker leaves unanswered ends the RTSP connection: the session is lost there and then,
// at the read's step, not a keep-alive tick later.
TEST(RaopSessionVolume, LectureSansReponseEnLecturePerdLaSessionASonEtape) {
    BancSession banc(RaopReglages(), -25.0);
    // The opening is not affected by this rule, because the volume known from discovery makes it
    // skip its read; the first to go unanswered is that of regleVolume.
    banc.enceinte.regle("GET_PARAMETER", Consigne::silence());
    banc.temps.execute([&]() -> asio::awaitable<void> {
        co_await banc.session->ouvre();
        const auto debut = banc.temps.maintenant();
        const auto echec = co_await AuralinTests::echecDe(banc.session->regleVolume(-10));
        EXPECT_EQ(echec, ErreurAirPlay::connexionPerdue());
        // The read gives up after 5 s of virtual time, and the session is already lost when the
        // call returns.
        EXPECT_EQ(banc.temps.maintenant() - debut, 5s);
        auto bilan = co_await banc.session->bilan();
        // The same event is told in three ways: the caller gets connexionPerdue, the state says
        // the session was lost with no answer, and the step below holds the time-out itself.
        EXPECT_EQ(bilan.etat,
                  RaopEtat::erreur(ErreurAirPlay::sessionPerdue(ErreurAirPlay::CausePerte::sansReponse)));
        EXPECT_EQ(bilan.etapes.back().nom, "GET_PARAMETER volume (origine)");
        EXPECT_EQ(bilan.etapes.back().erreur, ErreurAirPlay::delaiDepasse());
        // The read failed first, so no volume was sent, which is why the close has nothing to give
        // back.
        EXPECT_EQ(bilan.volumesDemandes, 0);

        const auto final = co_await banc.session->ferme();
        EXPECT_EQ(final, RaopVolumeFinal::nonTouche());
        bilan = co_await banc.session->bilan();
        // Closing a lost session keeps the erreur state, and does not cover it with fermee.
        EXPECT_EQ(bilan.etat.cas(), RaopEtat::Cas::erreur);
    }());
}

// What the close does to the volume, after the session set -20 dB over an origin of -25 dB.
TEST(RaopSessionVolume, RemiseALaFermeture) {
    // avantFermeture changes the speaker between the setting and the close, and rendVolume is
    // passed to ferme(). final tells what became of the level: given back, with a flag for a read
    // that agreed, left as it is, or not given back.
    struct Cas {
        const char* nom;
        std::function<void(Tests::EnceinteFactice&)> avantFermeture;
        bool rendVolume;
        RaopVolumeFinal final;
        std::size_t remises; // SET_PARAMETER of the origin volume
    };
    // The close compares the speaker's level with the -20 it set: a -10 found instead belongs to
    // someone else and is left alone. If that read fails, the origin is sent all the same, but the
    // outcome is marked as not confirmed.
    const std::vector<Cas> cas{
        {"rendu et relu", [](auto&) {}, true, RaopVolumeFinal::remis(-25, true), 1},
        {"changé par quelqu'un d'autre", [](auto& e) { e.tientVolume(-10); }, true, RaopVolumeFinal::laisse(-10), 0},
        {"gardé sur demande", [](auto&) {}, false, RaopVolumeFinal::laisse(-20), 0},
        {"remise refusée", [](auto& e) { e.regle("SET_PARAMETER", Consigne::reponse(500)); }, true,
         RaopVolumeFinal::nonRemis(-25), 1},
        {"enceinte qui ne se relit plus", [](auto& e) { e.regle("GET_PARAMETER", Consigne::reponse(404)); }, true,
         RaopVolumeFinal::remis(-25, false), 1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        BancSession banc;
        banc.enceinte.tientVolume(-25);
        banc.temps.execute([&]() -> asio::awaitable<void> {
            // No volume is announced, so the opening reads the -25 that the close will have to
            // restore.
            co_await banc.session->ouvre();
            co_await banc.session->regleVolume(-20);
            c.avantFermeture(banc.enceinte);
            const auto final = co_await banc.session->ferme(c.rendVolume);
            EXPECT_EQ(final, c.final);
            // Counts requests received, not successes: the refused one counts as 1 although its
            // outcome is nonRemis.
            EXPECT_EQ(compte(banc.requetes(), "SET_PARAMETER volume: -25.000000"), c.remises);
            auto bilan = co_await banc.session->bilan();
            // Holds in every case: a volume that cannot be restored or read must not keep the
            // close from sending its TEARDOWN.
            EXPECT_TRUE(bilan.teardownAcquitte);
            // Two cases end in laisse, but only the one asked to restore looked and found -10.
            // When the caller chose to keep the level, nobody else changed it, so the field stays
            // empty.
            EXPECT_EQ(bilan.volumeChangeAilleursDecibels,
                      c.final.cas() == RaopVolumeFinal::Cas::laisse && c.rendVolume ? std::optional(-10.0)
                                                                                    : std::nullopt);
        }());
    }
}

} // namespace
