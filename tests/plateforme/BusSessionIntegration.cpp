// The session-bus layer against a private dbus-daemon: replies read by their expected signature, errors by
// name, signals delivered on the subscriber's executor until the subscription goes.

#include "plateforme/BusSession.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/PairMpris.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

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
    const auto attends = [&](std::size_t nombre) {
        const auto fin = std::chrono::steady_clock::now() + 10s;
        while (nouveaux.size() < nombre && std::chrono::steady_clock::now() < fin) {
            io.restart();
            io.run_for(20ms);
        }
    };
    // A name taken and let go by another connection: two signals.
    io.restart();
    io.run_for(200ms);
    ASSERT_EQ(std::system("dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus "
                          "org.freedesktop.DBus.RequestName string:org.auralin.Essai uint32:4 >/dev/null"),
              0);
    attends(2);
    ASSERT_EQ(nouveaux.size(), 2U);
    EXPECT_TRUE(nouveaux[0].starts_with(":"));
    EXPECT_EQ(nouveaux[1], "");

    abonnement = BusSession::Abonnement();
    ASSERT_EQ(std::system("dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus "
                          "org.freedesktop.DBus.RequestName string:org.auralin.Essai uint32:4 >/dev/null"),
              0);
    io.restart();
    io.run_for(300ms);
    EXPECT_EQ(nouveaux.size(), 2U);
    bus.reset();
}
