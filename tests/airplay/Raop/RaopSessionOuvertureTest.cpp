/*
 * Runs the opening of a session against a fake speaker on virtual time and checks how it ends when
 * the speaker refuses, answers badly, stays silent or is overtaken by a cancellation. The
 * speaker's answers are scripted before `ouvre` starts, and states are subscribed to beforehand so
 * that none is missed. The same ending is then read from several sides: the error given to the
 * caller, the steps and final state kept in `bilan`, and the states published on the way.
 */
#include "tests/airplay/Raop/BancSession.hpp"

#include "fondation/Sommeil.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using Tests::BancSession;
using Consigne = Tests::EnceinteFactice::Consigne;

namespace {

// The step that ended an opening: the last one recorded with an error.
std::optional<RaopEtape> etapeEnEchec(const RaopBilan& bilan) {
    const auto trouvee =
        std::find_if(bilan.etapes.rbegin(), bilan.etapes.rend(), [](const auto& e) { return e.erreur.has_value(); });
    // No step with an error is what an opening that succeeds must give, even after a 404 to GET: a
    // tolerated refusal leaves its step's `erreur` empty.
    if (trouvee == bilan.etapes.rend()) return std::nullopt;
    return *trouvee;
}

// What each answer of the speaker does to an opening: the error it ends with (none: it opens), the step that
// carries the failure, and that step's own status and error.
TEST(RaopSessionOuverture, ReponsesDeLEnceinteEtapeParEtape) {
    // Shared by the scripted headers and the expected messages, because the error quotes the
    // received Transport value word for word.
    const std::string ports = "RTP/AVP/UDP;unicast;mode=record;";
    // Rows are filled by position, so the order of the fields matters. `etape`, `statut` and
    // `erreurEtape` are compared only when `erreur` is set.
    struct Cas {
        const char* nom;
        const char* methode;
        Consigne consigne;
        std::optional<ErreurAirPlay> erreur;
        std::string etape = {};
        // Empty when the failing record has no status: the speaker stayed silent, or it answered
        // 200 with an unusable Transport and the failure went into a second record.
        std::optional<int> statut = {};
        // The step's own error when it differs from the opening's.
        std::optional<ErreurAirPlay> erreurEtape = {};
        // Written to the settings for every row; the FLUSH rows need it so that the scripted
        // refusal is met during the opening.
        bool flushApresRecord = false;
    };
    // Rows follow the order of the requests. Refusals of GET, OPTIONS and POST still let the
    // session open, while those from ANNOUNCE onwards end it. At RECORD, 401 and 403 keep their
    // own meaning although no time request came; a 500 or a silence becomes `pareFeu` for the
    // opening, and the step keeps its direct cause.
    const std::vector<Cas> cas{
        {"GET /info introuvable", "GET", Consigne::reponse(404), std::nullopt},
        {"OPTIONS en erreur", "OPTIONS", Consigne::reponse(500), std::nullopt},
        {"auth-setup refusé", "POST", Consigne::reponse(403), std::nullopt},
        {"ANNOUNCE 401", "ANNOUNCE", Consigne::reponse(401), ErreurAirPlay::motDePasseRequis(),
         "ANNOUNCE (ALAC, sans clé)", 401},
        {"ANNOUNCE 403", "ANNOUNCE", Consigne::reponse(403), ErreurAirPlay::accesRefuse(), "ANNOUNCE (ALAC, sans clé)",
         403},
        {"ANNOUNCE 500", "ANNOUNCE", Consigne::reponse(500), ErreurAirPlay::erreurInterne("ANNOUNCE"),
         "ANNOUNCE (ALAC, sans clé)", 500},
        {"SETUP 453", "SETUP", Consigne::reponse(453), ErreurAirPlay::occupee(), "SETUP", 453},
        // Not acknowledged: no firewall diagnosis.
        {"SETUP 500", "SETUP", Consigne::reponse(500), ErreurAirPlay::erreurInterne("SETUP"), "SETUP", 500},
        {"SETUP sans control_port", "SETUP",
         Consigne::reponse().avecEntete("Transport", ports + "server_port=6000;timing_port=6002"),
         ErreurAirPlay::messageIllisible("réponse au SETUP sans server_port ou control_port (Transport : " + ports +
                                         "server_port=6000;timing_port=6002)"),
         "SETUP"},
        {"SETUP avec server_port 0", "SETUP",
         Consigne::reponse().avecEntete("Transport", ports + "server_port=0;control_port=6001"),
         ErreurAirPlay::messageIllisible("réponse au SETUP sans server_port ou control_port (Transport : " + ports +
                                         "server_port=0;control_port=6001)"),
         "SETUP"},
        {"SETUP sans Transport", "SETUP", Consigne::reponse(),
         ErreurAirPlay::messageIllisible(
             "réponse au SETUP sans server_port ou control_port (Transport : absent)"),
         "SETUP"},
        {"RECORD 401", "RECORD", Consigne::reponse(401), ErreurAirPlay::motDePasseRequis(), "RECORD", 401},
        {"RECORD 403", "RECORD", Consigne::reponse(403), ErreurAirPlay::accesRefuse(), "RECORD", 403},
        // SETUP acknowledged and not one time request since: the speaker's answers cannot reach us.
        {"RECORD 500 sans demande de temps", "RECORD", Consigne::reponse(500), ErreurAirPlay::pareFeu(), "RECORD",
         500, ErreurAirPlay::erreurInterne("RECORD")},
        {"RECORD sans réponse", "RECORD", Consigne::silence(), ErreurAirPlay::pareFeu(), "RECORD", std::nullopt,
         ErreurAirPlay::delaiDepasse()},
        {"FLUSH après RECORD 403", "FLUSH", Consigne::reponse(403), ErreurAirPlay::accesRefuse(),
         "FLUSH (après RECORD)", 403, std::nullopt, true},
        {"FLUSH après RECORD 401", "FLUSH", Consigne::reponse(401), ErreurAirPlay::motDePasseRequis(),
         "FLUSH (après RECORD)", 401, std::nullopt, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        RaopReglages reglages;
        reglages.flushApresRecord = c.flushApresRecord;
        // A new bench for each row, so that no rule, step or state of one case reaches the next.
        BancSession banc(reglages);
        banc.enceinte.regle(c.methode, c.consigne);
        banc.temps.execute([&]() -> asio::awaitable<void> {
            const auto echec = co_await AuralinTests::echecDe(banc.session->ouvre());
            // `echec` is empty when the opening succeeds, so one comparison serves both kinds of
            // row.
            EXPECT_EQ(echec, c.erreur);
            auto bilan = co_await banc.session->bilan();
            EXPECT_EQ(bilan.etat, c.erreur ? RaopEtat::erreur(*c.erreur) : RaopEtat::lecture());
            const auto etape = etapeEnEchec(bilan);
            EXPECT_EQ(etape.has_value(), c.erreur.has_value());
            // A failed EXPECT does not stop the test, so both optionals are checked before they
            // are read.
            if (etape && c.erreur) {
                EXPECT_EQ(etape->nom, c.etape);
                EXPECT_EQ(etape->statut, c.statut);
                // RECORD without an answer expects `delaiDepasse` on the step and `pareFeu` on the
                // opening; ANNOUNCE 403 leaves `erreurEtape` empty and expects `accesRefuse` on
                // both.
                EXPECT_EQ(etape->erreur, c.erreurEtape.value_or(*c.erreur));
            }
            // Whatever the failure, the session was released: closing it gives what the release left.
            const auto final = co_await banc.session->ferme();
            // No row asks for a volume, so there is none to give back, whether the opening failed
            // or this call closes a playing session.
            EXPECT_EQ(final, RaopVolumeFinal::nonTouche());
        }());
    }
}

// An unusable SETUP answer fails the SETUP step itself: its second record is timed from the request.
TEST(RaopSessionOuverture, UneReponseAuSetupInutilisableCompteDepuisLeSetup) {
    BancSession banc;
    // The header lacks control_port, so the exchange itself succeeds and only the reading of its
    // answer fails. The 250 ms delay gives the failure a duration that can be told from zero.
    banc.enceinte.regle("SETUP", Consigne::reponse().avecEntete("Transport", "RTP/AVP/UDP;server_port=6000").apres(250ms));
    auto etats = banc.session->etats();
    banc.temps.execute([&]() -> asio::awaitable<void> {
        const auto echec = co_await AuralinTests::echecDe(banc.session->ouvre());
        EXPECT_EQ(echec.has_value(), true);
        const auto bilan = co_await banc.session->bilan();
        std::vector<RaopEtape> setups;
        std::ranges::copy_if(bilan.etapes, std::back_inserter(setups),
                             [](const RaopEtape& e) { return e.nom == "SETUP"; });
        // Guards the two indexes below. An ASSERT macro cannot do it here: it expands to a plain
        // `return`, which a coroutine does not allow.
        if (setups.size() != 2) {
            ADD_FAILURE() << setups.size() << " étape(s) SETUP";
            co_return;
        }
        // The first record is the exchange as received, the second the verdict on its content.
        // Timed from the verdict alone, the second would last 0 instead of 250 ms.
        EXPECT_EQ(setups[0].statut, 200);
        EXPECT_EQ(setups[1].duree, 250ms);
        EXPECT_TRUE(setups[1].erreur.has_value());
        // The SETUP step is published once.
        const auto vus = co_await BancSession::etatsJusquaErreur(etats);
        // Two records but one published state: a listener must not see the step start twice.
        EXPECT_EQ(std::ranges::count(vus, RaopEtat::ouverture("SETUP")), 1);
    }());
}

// Cancelling the caller during ANNOUNCE lets the exchange end, then stops the opening at its next step.
TEST(RaopSessionOuverture, AppelantAnnulePendantAnnounce) {
    BancSession banc;
    // Answering after 1 s leaves the request in flight when the cancellation comes at 500 ms.
    banc.enceinte.regle("ANNOUNCE", Consigne::reponse().apres(1s));
    auto etats = banc.session->etats();
    banc.temps.execute([&]() -> asio::awaitable<void> {
        // Started as a separate task, so that the test keeps control and can cancel it midway.
        auto ouverture = Auralin::lance(banc.temps.executeur(), banc.session->ouvre());
        co_await Auralin::dors(500ms);
        ouverture.annule();
        const auto echec = co_await AuralinTests::echecDe(ouverture.resultat());
        EXPECT_EQ(echec, ErreurAirPlay::annulee());
        auto bilan = co_await banc.session->bilan();
        const std::vector<std::string> fin{"ANNOUNCE (ALAC, sans clé)", "abandon"};
        std::vector<std::string> noms;
        for (const auto& etape : bilan.etapes)
            noms.push_back(etape.nom);
        // Only the last two steps matter here; the ones before ANNOUNCE can change without
        // touching this test.
        noms.erase(noms.begin(), noms.end() - 2);
        EXPECT_EQ(noms, fin);
        // The step before "abandon" is the ANNOUNCE. Its success shows that the cancellation did
        // not cut the exchange short.
        EXPECT_TRUE(bilan.etapes[bilan.etapes.size() - 2].reussie());
        // The speaker received nothing after the ANNOUNCE, not even a TEARDOWN.
        EXPECT_EQ(banc.enceinte.lignes().back(), "ANNOUNCE " + banc.url());

        auto vus = co_await BancSession::etatsJusquaErreur(etats);
        // Giving up is published as a step of the opening before the error, so a listener sees
        // where it stopped and then why.
        const std::vector<RaopEtat> derniers{RaopEtat::ouverture("ANNOUNCE (ALAC, sans clé)"),
                                             RaopEtat::ouverture("abandon"),
                                             RaopEtat::erreur(ErreurAirPlay::annulee())};
        vus.erase(vus.begin(), vus.end() - 3);
        EXPECT_EQ(vus, derniers);
    }());
}

} // namespace
