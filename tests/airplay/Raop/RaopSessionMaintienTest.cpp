// The keep-alive of an open session on virtual time, its instants exact: the requests it sends and when,
// what it does with the answers, and the instant and cause of each way the session is lost.

#include "tests/airplay/Raop/BancSession.hpp"

#include "fondation/Delai.hpp"
#include "fondation/Sommeil.hpp"
#include "tests/commun/CaptureJournal.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace AuralinAirPlay;
using namespace AuralinAirPlay::Tests;
using namespace std::chrono_literals;
using Auralin::Duree;
using Cause = ErreurAirPlay::CausePerte;
using Consigne = EnceinteFactice::Consigne;

namespace {

constexpr Duree horizon = 65s;
// What the test does to the connection 3.5 s after the opening: the keep-alive sees it at its next look.
constexpr Duree instantGeste = 3500ms;

// `periode`, twice `periode`, … up to the horizon.
std::vector<Duree> toutesLes(Duree periode) {
    std::vector<Duree> instants;
    for (Duree t = periode; t <= horizon; t += periode)
        instants.push_back(t);
    return instants;
}

// The first published error and its instant, or none within `limite`.
asio::awaitable<std::optional<std::pair<RaopEtat, Auralin::Instant>>>
premiereErreur(Auralin::Flux<RaopEtat>::Abonnement& etats, Auralin::Instant limite) {
    for (;;) {
        const auto reste = limite - Auralin::HorlogeContinue::now();
        if (reste <= Duree::zero()) co_return std::nullopt;
        auto etat = co_await Auralin::avecDelai(reste, etats.prochain());
        if (!etat || !*etat) co_return std::nullopt;
        if ((*etat)->cas() == RaopEtat::Cas::erreur)
            co_return std::pair{**etat, Auralin::HorlogeContinue::now()};
    }
}

TEST(RaopSessionMaintien, RequetesInstantsEtPertes) {
    enum class Geste { aucun, enceinteFerme, coupeConnexion };
    struct Cas {
        const char* nom;
        RaopReglages reglages;
        std::function<void(EnceinteFactice&)> avant; // before the opening
        std::function<void(EnceinteFactice&)> apres; // once open
        Geste geste;
        std::string requete;       // the keep-alive's request line
        std::vector<Duree> envois; // when the speaker gets it, from the opening
        std::optional<Cause> perte = {};
        Duree instantPerte{};
        int enEchec = 0;
    };
    const auto rien = [](EnceinteFactice&) {};
    const auto feedback = RaopReglages::nousAvecTemoin({RaopEcartTemoin::feedback});
    const std::vector<Cas> cas{
        {"OPTIONS toutes les 10 s", RaopReglages(), rien, rien, Geste::aucun, "OPTIONS *", toutesLes(10s)},
        {"période réglée", RaopReglages(RaopTrames::compressees, false, true, false, 5s, 3s), rien, rien,
         Geste::aucun, "OPTIONS *", toutesLes(3s)},
        {"POST /feedback toutes les 25 s", feedback, rien, rien, Geste::aucun, "POST /feedback", toutesLes(25s)},
        // Answered 404 while opening: nothing is sent, the connection is still watched.
        {"feedback refusé", feedback, [](auto& e) { e.regle({"POST", "/feedback"}, Consigne::reponse(404)); }, rien,
         Geste::enceinteFerme, "POST /feedback", {}, Cause::fermeeParEnceinte, 4s},
        {"réponses 404", RaopReglages(), rien, [](auto& e) { e.regle("OPTIONS", Consigne::reponse(404)); },
         Geste::aucun, "OPTIONS *", toutesLes(10s), std::nullopt, {}, 6},
        // The request's time-out (5 s) after the first keep-alive.
        {"sans réponse", RaopReglages(), rien, [](auto& e) { e.regle("OPTIONS", Consigne::silence()); },
         Geste::aucun, "OPTIONS *", {10s}, Cause::sansReponse, 15s, 1},
        {"connexion fermée au lieu de répondre", RaopReglages(), rien,
         [](auto& e) { e.regle("OPTIONS", Consigne::fermeture()); }, Geste::aucun, "OPTIONS *", {10s},
         Cause::fermeeParEnceinte, 10s, 1},
        {"connexion fermée par l'enceinte", RaopReglages(), rien, rien, Geste::enceinteFerme, "OPTIONS *", {},
         Cause::fermeeParEnceinte, 4s},
        {"connexion coupée par l'émetteur", RaopReglages(), rien, rien, Geste::coupeConnexion, "OPTIONS *", {},
         Cause::coupureReseau, 4s},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        BancSession banc(c.reglages);
        c.avant(banc.enceinte);
        auto etats = banc.session->etats();
        AuralinTests::CaptureJournal journal;
        banc.temps.execute([&]() -> asio::awaitable<void> {
            co_await banc.session->ouvre();
            const auto ouverte = banc.temps.maintenant();
            const auto nOuverture = banc.enceinte.requetes().size();
            c.apres(banc.enceinte);
            if (c.geste != Geste::aucun) {
                co_await Auralin::dors(instantGeste);
                if (c.geste == Geste::enceinteFerme)
                    banc.enceinte.fermeConnexions();
                else
                    co_await banc.session->coupeConnexion();
            }
            const auto erreur = co_await premiereErreur(etats, ouverte + horizon);
            if (c.perte) {
                EXPECT_TRUE(erreur);
                if (erreur) {
                    EXPECT_EQ(erreur->first, RaopEtat::erreur(ErreurAirPlay::sessionPerdue(*c.perte)));
                    EXPECT_EQ(erreur->second - ouverte, c.instantPerte);
                }
                // Nothing more once lost.
                co_await Auralin::dors(horizon - (banc.temps.maintenant() - ouverte));
            } else {
                EXPECT_EQ(erreur, std::nullopt);
            }

            const auto requetes = banc.enceinte.requetes();
            std::vector<Duree> envois;
            for (auto r = requetes.begin() + static_cast<std::ptrdiff_t>(nOuverture); r != requetes.end(); ++r) {
                EXPECT_EQ(r->ligne(), c.requete);
                envois.push_back(r->recueA - ouverte);
            }
            EXPECT_EQ(envois, c.envois);
            const auto bilan = co_await banc.session->bilan();
            EXPECT_EQ(bilan.maintiensEnvoyes, static_cast<int>(c.envois.size()));
            EXPECT_EQ(bilan.maintiensEnEchec, c.enEchec);
        }());
        const auto texte = journal.texte();
        const std::string tete = "salon (127.0.0.1) : session perdue (";
        EXPECT_EQ(texte.find(tete) != std::string::npos, c.perte.has_value()) << texte;
        if (c.perte) {
            EXPECT_NE(texte.find(tete + ErreurAirPlay::sessionPerdue(*c.perte).code() + ", maintien : "),
                      std::string::npos);
        }
        // Failures that lose nothing are answers outside 2xx: each is logged.
        const bool refusees = c.enEchec > 0 && !c.perte;
        EXPECT_EQ(texte.find("salon (127.0.0.1) : maintien → 404") != std::string::npos, refusees);
    }
}

// A loss seen while the opening still runs (here during its primer) leaves the published state alone and
// ends the opening at its next check.
TEST(RaopSessionMaintien, PerteVuePendantLOuverture) {
    RaopReglages reglages;
    reglages.volumeAvantRecord = true;
    BancSession banc(reglages);
    auto etats = banc.session->etats();
    banc.temps.execute([&]() -> asio::awaitable<void> {
        const auto debut = banc.temps.maintenant();
        auto ouverture = Auralin::lance(banc.temps.executeur(), banc.session->ouvre());
        co_await Auralin::dors(500ms);
        banc.enceinte.fermeConnexions();
        const auto echec = co_await AuralinTests::echecDe(ouverture.resultat());
        const auto perte = ErreurAirPlay::sessionPerdue(Cause::fermeeParEnceinte);
        EXPECT_EQ(echec, perte);
        // The primer runs to its end: 1.73 s.
        EXPECT_EQ(banc.temps.maintenant() - debut, 1730ms);
        auto noms = co_await banc.etapes();
        noms.erase(noms.begin(), noms.end() - std::min<std::ptrdiff_t>(2, std::ssize(noms)));
        EXPECT_EQ(noms, (std::vector<std::string>{"amorce de silence", "session perdue pendant l'ouverture"}));
        auto vus = co_await BancSession::etatsJusquaErreur(etats);
        const std::vector<RaopEtat> fin{RaopEtat::ouverture("amorce de silence"),
                                        RaopEtat::ouverture("session perdue pendant l'ouverture"),
                                        RaopEtat::erreur(perte)};
        vus.erase(vus.begin(), vus.end() - 3);
        EXPECT_EQ(vus, fin);
    }());
}

// A close that waits behind an unanswered keep-alive: the keep-alive fails after the close began, which
// loses nothing and counts nothing; the session ends closed.
TEST(RaopSessionMaintien, EchecDuMaintienPendantLaFermetureIgnore) {
    BancSession banc;
    AuralinTests::CaptureJournal journal;
    banc.temps.execute([&]() -> asio::awaitable<void> {
        co_await banc.session->ouvre();
        banc.enceinte.regle("OPTIONS", Consigne::silence());
        // The keep-alive went at 10 s and waits for its time-out at 15 s.
        co_await Auralin::dors(12s);
        const auto final = co_await banc.session->ferme();
        EXPECT_EQ(final, RaopVolumeFinal::nonTouche());
        const auto bilan = co_await banc.session->bilan();
        EXPECT_EQ(bilan.etat, RaopEtat::fermee());
        EXPECT_EQ(bilan.maintiensEnvoyes, 0);
        EXPECT_EQ(bilan.maintiensEnEchec, 0);
    }());
    EXPECT_EQ(journal.texte().find("session perdue"), std::string::npos);
}

} // namespace
