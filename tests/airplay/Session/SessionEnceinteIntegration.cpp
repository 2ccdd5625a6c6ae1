// A whole AirPlay 2 session against the test receiver: opening (pairing included), audio that the receiver
// opens with the key it was handed, the close; and the opening's failures, each with what was published,
// recorded and seen by the receiver.

#include "BancSession.hpp"
#include "EnceinteDeTest.hpp"

#include "airplay/Plist/PlistBinaire.hpp"
#include "airplay/Session/SessionEnceinte.hpp"
#include "fondation/Tache.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/CaptureJournal.hpp"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>

#include <algorithm>
#include <memory>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using Essais::Banc;
using Essais::etatsJusquALaFin;
using Essais::noms;

namespace {

const std::vector<std::string> etapesOuverture{"connexion",        "GET /info",           "appairage",
                                               "SETUP de session", "canal d'événements",  "SETUP de flux (pcm)",
                                               "RECORD",           "FLUSH initial"};

TEST(SessionEnceinteIntegration, OuvreJoueLeSignalEtFerme) {
    Banc banc;
    RecepteurAirPlay2 recepteur;
    auto session = banc.session(recepteur.port());
    auto abonnement = session->etats();
    std::vector<SessionEtat> etats;
    SessionBilan bilan;
    std::uint32_t premier = 0;
    AuralinTests::CaptureJournal capture;
    AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
        co_await session->ouvre(std::nullopt);
        const auto second = co_await AuralinTests::echecDe(session->ouvre(std::nullopt));
        EXPECT_EQ(second, ErreurAirPlay::etatInvalide(
                              "session déjà ouverte ou fermée : une session ne sert qu'une fois"));
        // Well after the initial FLUSH's timestamp: admitted.
        premier = banc.horloge->rtpAEnvoyer() + 44100;
        const auto envoie = [&](std::uint32_t i) {
            return session->flux().envoie(
                AudioBloc{.horodatage = premier + 352 * i, .charge = Octets(1408, static_cast<std::uint8_t>(i + 1))},
                false);
        };
        for (std::uint32_t i = 0; i < 3; ++i)
            EXPECT_TRUE(envoie(i));
        co_await session->pause();
        EXPECT_FALSE(envoie(3));
        co_await session->reprend();
        const auto encore = co_await AuralinTests::echecDe(session->reprend());
        EXPECT_EQ(encore, ErreurAirPlay::etatInvalide("reprise demandée hors pause"));
        EXPECT_TRUE(envoie(4));
        co_await session->ferme();
        co_await session->ferme();
        bilan = co_await session->bilan();
        etats = co_await etatsJusquALaFin(abonnement);
    }());

    std::vector<SessionEtat> attendus{SessionEtat::fermee()};
    for (const auto& nom : etapesOuverture)
        attendus.push_back(SessionEtat::ouverture(nom));
    for (const auto& e : {SessionEtat::lecture(), SessionEtat::pause(), SessionEtat::lecture(),
                          SessionEtat::fermeture(), SessionEtat::fermee()})
        attendus.push_back(e);
    EXPECT_EQ(etats, attendus);

    auto etapes = etapesOuverture;
    etapes.insert(etapes.end(), {"FLUSH (pause)", "FLUSH (fin)", "TEARDOWN"});
    EXPECT_EQ(noms(bilan.etapes), etapes);
    for (const auto& e : bilan.etapes)
        EXPECT_TRUE(e.reussie()) << e.nom;
    // The event channel's step says which port it joined.
    const auto texteJournal = capture.texte();
    const auto ligne = texteJournal.find(" : canal d'événements : fait en ");
    ASSERT_NE(ligne, std::string::npos) << texteJournal;
    const auto finLigne = texteJournal.find('\n', ligne);
    EXPECT_NE(texteJournal.substr(ligne, finLigne - ligne).find(" ms, port "), std::string::npos) << texteJournal;
    EXPECT_TRUE(bilan.teardownAcquitte);
    EXPECT_EQ(bilan.volumeOrigineDecibels, -20.0);
    EXPECT_EQ(bilan.audio.envoyes, 4);

    const auto journal = recepteur.arrete();
    const auto paquets = Essais::lignes(journal, "audio");
    const std::uint32_t joues[] = {0, 1, 2, 4};
    ASSERT_EQ(paquets.size(), std::size(joues));
    for (std::size_t n = 0; n < paquets.size(); ++n) {
        auto p = paquets[n];
        const auto i = joues[n];
        EXPECT_EQ(p["horodatage"], std::to_string(premier + 352 * i));
        EXPECT_EQ(p["ssrc"], std::to_string(session->identifiant()));
        // The stream's first block and the first one after the resume are marked.
        EXPECT_EQ(p["marqueur"], i == 0 || i == 4 ? "1" : "0");
        EXPECT_EQ(octetsDepuisHex(p["charge"]), Octets(1408, static_cast<std::uint8_t>(i + 1)));
    }
    EXPECT_EQ(Essais::lignes(journal, "teardown").size(), 1u);
    const auto flushes = Essais::lignes(journal, "flush");
    ASSERT_EQ(flushes.size(), 3u);
    // The pause flushes from the block after the last one played, announcing the next sequence number.
    auto pause = flushes[1];
    EXPECT_NE(pause["rtp-info"].find(";rtptime=" + std::to_string(premier + 352 * 3)), std::string::npos)
        << pause["rtp-info"];
    auto fin = flushes[2];
    EXPECT_NE(fin["rtp-info"].find(";rtptime=" + std::to_string(premier + 352 * 5)), std::string::npos)
        << fin["rtp-info"];
}

// What a stream SETUP reply without usable ports fails with: the keys it held at its root.
ErreurAirPlay sansPortsDeFlux(const std::string& cles) {
    return ErreurAirPlay::messageIllisible("réponse au SETUP de flux sans dataPort ou controlPort (clés : " + cles + ")");
}

// The error of the property-list reader on these bytes.
ErreurAirPlay illisible(std::string_view corps) {
    try {
        PlistBinaire::decode(OctetsVue(reinterpret_cast<const std::uint8_t*>(corps.data()), corps.size()));
    } catch (const ErreurAirPlay& e) {
        return e;
    }
    return ErreurAirPlay::etatInvalide("lu sans erreur");
}

TEST(SessionEnceinteIntegration, UneOuvertureEnEchecPublieLErreurEtLibere) {
    struct Cas {
        std::vector<std::string> options;
        std::string etape;
        ErreurAirPlay erreur;
        // The session SETUP was acknowledged: the release says goodbye.
        bool teardown;
        // What the opening answers, when the firewall diagnosis changes the step's error.
        std::optional<ErreurAirPlay> annoncee = std::nullopt;
    };
    const Cas table[] = {
        {{"--statut", "GET/info=403"}, "GET /info", ErreurAirPlay::accesRefuse(), false},
        {{"--defaut", "preuve-fausse"}, "appairage", ErreurAirPlay::appairageRefuse(), false},
        {{"--statut", "SETUP-session=453"}, "SETUP de session", ErreurAirPlay::occupee(), false},
        // A speaker that never asked for the time since the session SETUP cannot reach us.
        {{"--statut", "SETUP-flux=500"}, "SETUP de flux (pcm)", ErreurAirPlay::erreurInterne("SETUP"), true,
         ErreurAirPlay::pareFeu()},
        {{"--statut", "SETUP-flux=500", "--demandes-temps"},
         "SETUP de flux (pcm)",
         ErreurAirPlay::erreurInterne("SETUP"),
         true},
        {{"--statut", "SETUP-flux=453"}, "SETUP de flux (pcm)", ErreurAirPlay::occupee(), true},
        // A stream SETUP reply that gives no usable port fails at its step with what it held.
        {{"--flux-reponse", "sans-controlport"}, "SETUP de flux (pcm)", sansPortsDeFlux("streams"), true},
        {{"--flux-reponse", "streams-vide"}, "SETUP de flux (pcm)", sansPortsDeFlux("streams"), true},
        {{"--flux-reponse", "sans-streams"}, "SETUP de flux (pcm)", sansPortsDeFlux("eventPort"), true},
        {{"--flux-reponse", "non-plist"}, "SETUP de flux (pcm)", illisible("pas une liste de proprietes"), true},
        {{"--statut", "RECORD=401"}, "RECORD", ErreurAirPlay::motDePasseRequis(), true},
        {{"--statut", "FLUSH=404"}, "FLUSH initial", ErreurAirPlay::reponseInattendue(404, "FLUSH"), true},
        {{"--ferme", "RECORD"}, "RECORD", ErreurAirPlay::connexionPerdue(), false},
    };
    for (const auto& cas : table) {
        SCOPED_TRACE(cas.etape + " " + cas.options.back());
        Banc banc;
        RecepteurAirPlay2 recepteur(cas.options);
        auto session = banc.session(recepteur.port());
        auto abonnement = session->etats();
        std::optional<ErreurAirPlay> erreur;
        std::vector<SessionEtat> etats;
        SessionBilan bilan;
        AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
            erreur = co_await AuralinTests::echecDe(session->ouvre(std::nullopt));
            bilan = co_await session->bilan();
            etats = co_await etatsJusquALaFin(abonnement);
        }());
        ASSERT_TRUE(erreur);
        EXPECT_EQ(*erreur, cas.annoncee.value_or(cas.erreur));
        ASSERT_FALSE(etats.empty());
        EXPECT_EQ(etats.back().cas(), SessionEtat::Cas::erreur);
        EXPECT_EQ(etats.back().erreur(), erreur);
        ASSERT_FALSE(bilan.etapes.empty());
        // The last step of that name: an answer that came but says nothing usable is recorded twice, as an
        // exchange and as the failure.
        const auto inverse = std::views::reverse(bilan.etapes);
        const auto echouee = std::ranges::find(inverse, cas.etape, &SessionEtape::nom);
        ASSERT_NE(echouee, inverse.end());
        ASSERT_TRUE(echouee->erreur);
        EXPECT_EQ(*echouee->erreur, cas.erreur);
        EXPECT_EQ(Essais::lignes(recepteur.arrete(), "teardown").size(), cas.teardown ? 1u : 0u);
    }
}

TEST(SessionEnceinteIntegration, UnAppelantAnnuleObtientLAbandonApresLaLiberation) {
    struct Cas {
        // The opening is cancelled once it has published this state; none: at once.
        std::optional<SessionEtat> annuleA;
        std::vector<std::string> options;
        std::vector<std::string> etapes;
    };
    const Cas table[] = {
        // The connection in flight runs to its end; the next check gives up.
        {std::nullopt, {}, {"connexion", "GET /info", "abandon"}},
        // The pairing, slowed so that the cancellation surely lands during it, is not cut either.
        {SessionEtat::ouverture("appairage"),
         {"--delai", "POST/pair-setup=0.5"},
         {"connexion", "GET /info", "appairage", "abandon"}},
    };
    for (const auto& cas : table) {
        SCOPED_TRACE(cas.etapes.size());
        Banc banc;
        RecepteurAirPlay2 recepteur(cas.options);
        auto session = banc.session(recepteur.port());
        auto abonnement = session->etats();
        auto ouverture =
            Auralin::lance(banc.io.get_executor(), [session]() -> asio::awaitable<std::optional<ErreurAirPlay>> {
                co_return co_await AuralinTests::echecDe(session->ouvre(std::nullopt));
            });
        std::optional<ErreurAirPlay> erreur;
        std::vector<SessionEtat> etats;
        SessionBilan bilan;
        SessionEtat etatAuRetour = SessionEtat::lecture();
        if (!cas.annuleA) ouverture.annule();
        AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
            if (cas.annuleA) {
                for (auto etat = co_await abonnement.prochain(); etat && *etat != *cas.annuleA;
                     etat = co_await abonnement.prochain())
                    etats.push_back(*etat);
                etats.push_back(*cas.annuleA);
                ouverture.annule();
            }
            erreur = co_await ouverture.resultat();
            // The caller gets the abandon only once the session is released.
            etatAuRetour = co_await session->etat();
            bilan = co_await session->bilan();
            const auto suite = co_await etatsJusquALaFin(abonnement);
            etats.insert(etats.end(), suite.begin(), suite.end());
        }());
        EXPECT_EQ(erreur, ErreurAirPlay::annulee());
        EXPECT_EQ(etatAuRetour, SessionEtat::erreur(ErreurAirPlay::annulee()));
        EXPECT_EQ(noms(bilan.etapes), cas.etapes);
        for (const auto& e : bilan.etapes)
            EXPECT_TRUE(e.reussie() || e.nom == "abandon") << e.nom;
        ASSERT_GE(etats.size(), 2u);
        EXPECT_EQ(etats[etats.size() - 2], SessionEtat::ouverture("abandon"));
        EXPECT_EQ(etats.back(), SessionEtat::erreur(ErreurAirPlay::annulee()));
        const auto journal = recepteur.arrete();
        // Nothing after the pairing reached the speaker.
        EXPECT_TRUE(Essais::lignes(journal, "setup-session").empty());
        EXPECT_TRUE(Essais::lignes(journal, "teardown").empty());
    }
}

TEST(SessionEnceinteIntegration, UneFermeturePendantLOuvertureAttendSaFin) {
    Banc banc;
    RecepteurAirPlay2 recepteur;
    auto session = banc.session(recepteur.port());
    auto ouverture = Auralin::lance(banc.io.get_executor(), [session]() -> asio::awaitable<std::optional<ErreurAirPlay>> {
        co_return co_await AuralinTests::echecDe(session->ouvre(std::nullopt));
    });
    std::optional<ErreurAirPlay> erreur;
    SessionEtat etat = SessionEtat::lecture();
    AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
        co_await session->ferme();
        // The close returned once the opening had given up and released the session.
        etat = co_await session->etat();
        erreur = co_await ouverture.resultat();
    }());
    EXPECT_EQ(erreur, ErreurAirPlay::annulee());
    EXPECT_EQ(etat, SessionEtat::erreur(ErreurAirPlay::annulee()));
}

} // namespace
