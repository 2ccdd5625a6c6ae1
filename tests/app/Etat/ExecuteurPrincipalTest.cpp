// The main executor as the state's tests have it: the test's io_context on virtual time, and the sender
// library's actors on a thread of their own.

#include "fondation/Acteur.hpp"
#include "fondation/RepriseUnique.hpp"
#include "fondation/Sommeil.hpp"
#include "fondation/Tache.hpp"
#include "tests/commun/BoucleAsio.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A library actor: an object owning a strand of the library's context, whose operations run there.
class Acteur {
public:
    explicit Acteur(const asio::any_io_executor& bibliotheque)
        : strand_(Auralin::nouvelleSerie(bibliotheque)) {}

    // Gives the thread it ran on.
    asio::awaitable<std::thread::id> ou() {
        return Auralin::entre(
            strand_, []() -> asio::awaitable<std::thread::id> { co_return std::this_thread::get_id(); }());
    }

    // Waits for an answer that never comes, until the caller is cancelled: gives false then. (No timer: the
    // library's context does not follow virtual time.)
    asio::awaitable<bool> attendsUneReponse() {
        return Auralin::entre(strand_, []() -> asio::awaitable<bool> {
            co_return co_await std::make_shared<Auralin::RepriseUnique<bool>>()->attends(false);
        }());
    }

private:
    asio::any_io_executor strand_;
};

TEST(ExecuteurPrincipal, uneCoroutineAppelleUnActeurDeLaBibliothequeEtRevientSurLExecuteurPrincipal) {
    AuralinTests::TempsVirtuel temps;
    AuralinTests::BoucleAsio bibliotheque;
    Acteur acteur(bibliotheque.executeur());
    const auto principal = std::this_thread::get_id();
    std::thread::id dansLActeur;
    std::vector<std::thread::id> auRetour;
    temps.execute([&]() -> asio::awaitable<void> {
        dansLActeur = co_await acteur.ou();
        auRetour.push_back(std::this_thread::get_id());
        co_await Auralin::dors(5s);
        co_await acteur.ou();
        auRetour.push_back(std::this_thread::get_id());
    }());
    EXPECT_NE(dansLActeur, principal);
    EXPECT_EQ(auRetour, (std::vector{principal, principal}));
    EXPECT_EQ(temps.ecoule(), 5s);
}

TEST(ExecuteurPrincipal, annulerUneTacheDuPrincipalArreteSonAttenteChezLActeurEtSurLHorloge) {
    AuralinTests::TempsVirtuel temps;
    AuralinTests::BoucleAsio bibliotheque;
    Acteur acteur(bibliotheque.executeur());
    std::vector<std::string> vus;
    auto chezLActeur = Auralin::lance(temps.executeur(), [&]() -> asio::awaitable<void> {
        const bool repondu = co_await acteur.attendsUneReponse();
        vus.push_back(repondu ? "acteur : répondu" : "acteur : interrompu");
        // Cancellation is sticky: a later wait on the main executor ends at once.
        const bool dormi = co_await Auralin::dors(10s);
        vus.push_back(dormi ? "principal : dormi" : "principal : interrompu");
    });
    auto surLHorloge = Auralin::lance(temps.executeur(), [&]() -> asio::awaitable<void> {
        const bool dormi = co_await Auralin::dors(1h);
        vus.push_back(dormi ? "horloge : heure entière" : "horloge : interrompue");
    });
    temps.avance(30s);
    EXPECT_TRUE(vus.empty());
    chezLActeur.annule();
    surLHorloge.annule();
    // The cancellations run now, before anything waits for the actor's answer from its thread: the driver
    // may otherwise take the hour of the timer just cancelled for the next instant to jump to.
    temps.avance(0s);
    temps.execute([&]() -> asio::awaitable<void> {
        co_await chezLActeur.resultat();
        co_await surLHorloge.resultat();
    }());
    std::sort(vus.begin(), vus.end());
    EXPECT_EQ(vus, (std::vector<std::string>{"acteur : interrompu", "horloge : interrompue",
                                             "principal : interrompu"}));
    EXPECT_EQ(temps.ecoule(), 30s);
}

TEST(ExecuteurPrincipal, lesMinuteriesDuPrincipalSeSuiventDansLOrdreDeLeursEcheances) {
    AuralinTests::TempsVirtuel temps;
    std::vector<std::pair<std::string, Auralin::Duree>> reveils;
    // Armed in another order than they fall, two of them from a task that is itself woken by a timer.
    for (const auto& [nom, duree] :
         std::vector<std::pair<std::string, Auralin::Duree>>{{"c", 3s}, {"a", 1s}, {"b", 2500ms}}) {
        Auralin::lance(temps.executeur(), [&, nom, duree]() -> asio::awaitable<void> {
            co_await Auralin::dors(duree);
            reveils.emplace_back(nom, temps.ecoule());
        });
    }
    Auralin::lance(temps.executeur(), [&]() -> asio::awaitable<void> {
        co_await Auralin::dors(2s);
        reveils.emplace_back("relais", temps.ecoule());
        Auralin::lance(temps.executeur(), [&]() -> asio::awaitable<void> {
            co_await Auralin::dors(500ms - 1ns);
            reveils.emplace_back("juste avant b", temps.ecoule());
        });
        co_await Auralin::dors(2s);
        reveils.emplace_back("d", temps.ecoule());
    });
    temps.avance(10s);
    EXPECT_EQ(reveils, (std::vector<std::pair<std::string, Auralin::Duree>>{{"a", 1s},
                                                                            {"relais", 2s},
                                                                            {"juste avant b", 2500ms - 1ns},
                                                                            {"b", 2500ms},
                                                                            {"c", 3s},
                                                                            {"d", 4s}}));
}

} // namespace
