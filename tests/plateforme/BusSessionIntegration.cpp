// The session-bus layer against a private dbus-daemon: replies read by their expected signature, errors by
// name, signals delivered on the subscriber's executor until the subscription goes.

#include "plateforme/BusSession.hpp"
#include "fondation/FileGlobale.hpp"
#include "fondation/Tache.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/ContexteDemonte.hpp"
#include "tests/commun/FilsDuProcessus.hpp"
#include "tests/commun/PairMpris.hpp"
#include "tests/commun/Processus.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using AuralinPlateforme::BusSession;
namespace ErreursDBus = AuralinPlateforme::ErreursDBus;

namespace {

BusSession::Appel appelDuBus(const char* membre, std::vector<std::string> arguments, std::string signature) {
    return {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", membre, std::move(arguments),
            std::move(signature)};
}

} // namespace

TEST(BusSession, reponsesErreursEtSignaux) {
    AuralinTests::PairMpris pair;
    asio::io_context io;
    auto bus = BusSession::ouvre(pair.adresse());
    const auto appelle = [&](BusSession::Appel appel) {
        BusSession::Reponse reponse;
        AuralinTests::execute(io, [&]() -> asio::awaitable<void> { reponse = co_await bus->appelle(appel, 2s); }());
        return reponse;
    };

    auto noms = appelle(appelDuBus("ListNames", {}, "as"));
    ASSERT_FALSE(noms.erreur);
    ASSERT_EQ(noms.valeurs.size(), 1U);
    EXPECT_EQ(noms.valeurs[0].signature, "as");
    const auto id = appelle(appelDuBus("GetId", {}, "s"));
    ASSERT_FALSE(id.erreur);
    EXPECT_EQ(id.valeurs[0].texte()->size(), 32U);

    struct Cas {
        BusSession::Appel appel;
        const char* erreur;
    };
    const std::vector<Cas> cas{
        {appelDuBus("GetId", {}, "as"), ErreursDBus::signatureInattendue},
        {appelDuBus("GetId", {}, "s" "s"), ErreursDBus::signatureInattendue},
        {appelDuBus("GetId", {}, "q"), ErreursDBus::signatureInattendue},
        {appelDuBus("GetNameOwner", {"org.mpris.MediaPlayer2.personne"}, "s"), "org.freedesktop.DBus.Error.NameHasNoOwner"},
        {appelDuBus("Inexistante", {}, ""), "org.freedesktop.DBus.Error.UnknownMethod"},
        {{"org.mpris.MediaPlayer2.personne", "/", "org.exemple", "M", {}, ""}, "org.freedesktop.DBus.Error.ServiceUnknown"},
    };
    for (const auto& [appel, erreur] : cas) {
        const auto reponse = appelle(appel);
        EXPECT_EQ(reponse.erreur, erreur) << appel.membre << " " << appel.signatureReponse;
    }

    // NameOwnerChanged for one name, on this executor; nothing once the subscription is gone.
    std::vector<std::string> nouveaux;
    auto abonnement = bus->abonne({"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "NameOwnerChanged", "org.auralin.Essai", "sss"},
                                  io.get_executor(), [&](BusSession::Signal signal) {
                                      EXPECT_EQ(signal.emetteur, "org.freedesktop.DBus");
                                      nouveaux.push_back(*signal.valeurs[2].texte());
                                  });
    // A name taken and let go by another connection: two signals, or one when the second came before the first
    // was delivered (the newest state wins).
    io.restart();
    io.run_for(200ms);
    ASSERT_EQ(std::system("dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus "
                          "org.freedesktop.DBus.RequestName string:org.auralin.Essai uint32:4 >/dev/null"),
              0);
    const auto attendsLaFin = [&] {
        const auto fin = std::chrono::steady_clock::now() + 10s;
        while ((nouveaux.empty() || nouveaux.back() != "") && std::chrono::steady_clock::now() < fin) {
            io.restart();
            io.run_for(20ms);
        }
    };
    attendsLaFin();
    ASSERT_FALSE(nouveaux.empty());
    EXPECT_EQ(nouveaux.back(), "");
    if (nouveaux.size() == 2) {
        EXPECT_TRUE(nouveaux[0].starts_with(":"));
    }
    const auto vus = nouveaux.size();

    abonnement = BusSession::Abonnement();
    ASSERT_EQ(std::system("dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus "
                          "org.freedesktop.DBus.RequestName string:org.auralin.Essai uint32:4 >/dev/null"),
              0);
    io.restart();
    io.run_for(300ms);
    EXPECT_EQ(nouveaux.size(), vus);
    bus.reset();
}

namespace {

// The scripted player (tests/pairs/mpris/lecteur.py) in one of its hostile modes, on the pair's bus.
std::vector<std::string> lecteurHostile(const std::string& mode) {
    const char* racine = std::getenv("AURALIN_RACINE");
    return {"/usr/bin/python3", std::string(racine ? racine : ".") + "/tests/pairs/mpris/lecteur.py",
            "org.mpris.MediaPlayer2.hostile", mode};
}

BusSession::Regle proprietesChangees(const std::string& emetteur) {
    return {emetteur, "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties", "PropertiesChanged",
            std::nullopt, "sa{sv}as"};
}

} // namespace

// A player that floods its changes while the subscriber's executor is busy: the subscriber then gets one
// signal holding the newest state, and the session closes at once, whatever the player still sends.
TEST(BusSession, unLecteurQuiInondeArriveFusionneEtNeRetientPasLaFermeture) {
    AuralinTests::PairMpris pair;
    asio::io_context io;
    auto bus = BusSession::ouvre(pair.adresse());
    std::optional<AuralinTests::Processus> lecteur;
    lecteur.emplace(lecteurHostile("--inonde"));
    const auto pret = lecteur->ligne();
    ASSERT_TRUE(pret.starts_with("pret ")) << pret;
    std::vector<BusSession::Signal> recus;
    auto abonnement = bus->abonne(proprietesChangees(pret.substr(5)), io.get_executor(),
                                  [&](BusSession::Signal signal) { recus.push_back(std::move(signal)); });
    // The subscriber's executor runs nothing while the player floods, then ends, as a busy main thread; then
    // it runs until every signal came.
    std::this_thread::sleep_for(1s);
    lecteur.reset();
    std::size_t vus = 0;
    do {
        vus = recus.size();
        io.restart();
        io.run_for(500ms);
    } while (recus.size() != vus);
    ASSERT_FALSE(recus.empty());
    const auto& changees = *recus.back().valeurs[1].dictionnaire();
    ASSERT_TRUE(changees.contains("Metadata") && changees.contains("PlaybackStatus"));
    const auto* metadonnees = changees.at("Metadata").dictionnaire();
    ASSERT_NE(metadonnees, nullptr);
    // The last one is the newest state (its track's number, at the head of its title, says its status), and
    // the thousands of changes came merged into far fewer deliveries.
    const auto numero = std::stoll(*metadonnees->at("xesam:title").texte());
    EXPECT_EQ(*changees.at("PlaybackStatus").texte(), numero % 2 ? "Playing" : "Paused");
    EXPECT_LT(static_cast<long long>(recus.size()) * 10, numero) << recus.size() << " livraisons";

    // Again, and the session closes at once, whatever the player still has queued.
    lecteur.emplace(lecteurHostile("--inonde"));
    ASSERT_TRUE(lecteur->ligne().starts_with("pret "));
    std::this_thread::sleep_for(1s);
    bus.reset();
}

// A player whose title is 10 MB: its properties and its signal are refused whole, by name; its next, sane
// signal comes through.
TEST(BusSession, unMessageTropVolumineuxEstRefuse) {
    AuralinTests::PairMpris pair;
    asio::io_context io;
    auto bus = BusSession::ouvre(pair.adresse());
    auto arguments = lecteurHostile("");
    arguments.pop_back();
    AuralinTests::Processus lecteur(arguments);
    const auto pret = lecteur.ligne();
    ASSERT_TRUE(pret.starts_with("pret ")) << pret;
    const auto titre = [&](const std::string& texte) {
        lecteur.ecris(R"({"proprietes": {"Metadata": {"dict": {"xesam:title": ")" + texte + R"("}}}})");
        return lecteur.ligne();
    };
    ASSERT_EQ(titre(std::string(10 * 1024 * 1024, 'x')), "fait");

    BusSession::Reponse reponse;
    const BusSession::Appel lisTout{pret.substr(5), "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties",
                                    "GetAll", {"org.mpris.MediaPlayer2.Player"}, "a{sv}"};
    // A busy machine takes seconds to send 10 MB through the bus: the bound only keeps a fault from hanging.
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> { reponse = co_await bus->appelle(lisTout, 60s); }());
    EXPECT_EQ(reponse.erreur, ErreursDBus::tropVolumineux);

    std::vector<std::string> titres;
    auto abonnement = bus->abonne(proprietesChangees(pret.substr(5)), io.get_executor(), [&](BusSession::Signal signal) {
        titres.push_back(*signal.valeurs[1].dictionnaire()->at("Metadata").dictionnaire()->at("xesam:title").texte());
    });
    io.restart();
    io.run_for(300ms);
    ASSERT_EQ(titre(std::string(10 * 1024 * 1024, 'y')), "fait");
    ASSERT_EQ(titre("sage"), "fait");
    const auto fin = std::chrono::steady_clock::now() + 10s;
    while (titres.empty() && std::chrono::steady_clock::now() < fin) {
        io.restart();
        io.run_for(20ms);
    }
    EXPECT_EQ(titres, std::vector<std::string>{"sage"});
}

// A player's answer still owed when the caller's executor is torn down (a program quitting, a test ending):
// the waiting task, which held the last reference to the session, goes with the executor, and the session
// closes, its thread with it, whichever thread lets it go.
TEST(BusSession, laDerniereReferenceLacheeSurLeFilDuBusLeLaisseFinir) {
    AuralinTests::PairMpris pair;
    auto arguments = lecteurHostile("");
    arguments.pop_back();
    std::optional<AuralinTests::Processus> lecteur(std::in_place, arguments);
    const auto pret = lecteur->ligne();
    ASSERT_TRUE(pret.starts_with("pret ")) << pret;
    lecteur->ecris(R"({"muet": "Pause"})");
    ASSERT_EQ(lecteur->ligne(), "fait");

    // The pool that the session may go on exists before the threads are counted.
    Auralin::reserveDe(Auralin::FileGlobale::utilitaire);
    const auto avant = AuralinTests::filsDuProcessus();
    AuralinTests::ContexteDemonte contexte;
    {
        auto bus = BusSession::ouvre(pair.adresse());
        BusSession::Appel pause{pret.substr(5), "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player",
                                "Pause", {}, ""};
        Auralin::lance(contexte.get_executor(), [bus = std::move(bus), pause]() -> asio::awaitable<void> {
            auto appel = bus->appelle(pause, 60s);
            co_await std::move(appel);
        });
    }
    const auto filBus = AuralinTests::filsNesDepuis(avant);
    ASSERT_EQ(filBus.size(), 1U);
    contexte.poll();
    ASSERT_EQ(lecteur->ligne(), "appel Pause");
    contexte.demonte();
    // The player goes without answering: the bus would answer for it, on the session's thread.
    lecteur.reset();
    EXPECT_TRUE(AuralinTests::filFini(filBus[0])) << "le fil du bus ne finit pas";
}

// A subscriber whose executor's context is freed while its subscription stands (a program quitting, a test
// ending): a signal that comes then reaches nobody, and the bus thread touches nothing of the freed context.
TEST(BusSession, unSignalVenuApresLaFinDuContexteDeLAbonneNeLeTouchePas) {
    AuralinTests::PairMpris pair;
    asio::io_context io;
    auto bus = BusSession::ouvre(pair.adresse());
    const auto identifie = [&] {
        BusSession::Reponse reponse;
        AuralinTests::execute(
            io, [&]() -> asio::awaitable<void> { reponse = co_await bus->appelle(appelDuBus("GetId", {}, "s"), 10s); }());
        ASSERT_FALSE(reponse.erreur);
    };
    auto parti = std::make_unique<asio::io_context>();
    bool recu = false;
    auto abonnement = bus->abonne({"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "NameOwnerChanged", "org.auralin.Essai", "sss"},
                                  asio::make_strand(*parti), [&recu](BusSession::Signal) { recu = true; });
    // The bus thread takes a call after the subscription: once it is answered, the match is in place.
    identifie();
    parti.reset();
    ASSERT_EQ(std::system("dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus "
                          "org.freedesktop.DBus.RequestName string:org.auralin.Essai uint32:4 >/dev/null"),
              0);
    // The bus brings the signal before the answer to a call made after it.
    identifie();
    EXPECT_FALSE(recu);
}
