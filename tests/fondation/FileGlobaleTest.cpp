#include "fondation/FileGlobale.hpp"

#include "fondation/Sommeil.hpp"
#include "fondation/Tache.hpp"

#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

using namespace Auralin;
using namespace std::chrono_literals;

namespace {

TEST(FileGlobale, leTravailTourneSurLaReserveEtLAppelantRevientSurSonExecuteurAvecLaValeur) {
    for (const auto file : {FileGlobale::initieeParUtilisateur, FileGlobale::utilitaire}) {
        asio::io_context contexte;
        const auto appelant = std::this_thread::get_id();
        std::thread::id travailleur;
        std::thread::id retour;
        std::string valeur;
        std::string erreur;
        lance(contexte.get_executor(), [&]() -> asio::awaitable<void> {
            auto lit = [&] {
                travailleur = std::this_thread::get_id();
                return std::string("lu");
            };
            valeur = co_await surFileGlobale(file, std::move(lit));
            retour = std::this_thread::get_id();
            try {
                auto refuse = [] { throw std::runtime_error("refusé"); };
                co_await surFileGlobale(file, std::move(refuse));
            } catch (const std::runtime_error& e) {
                erreur = e.what();
            }
        });
        contexte.run();
        EXPECT_EQ(valeur, "lu");
        EXPECT_NE(travailleur, appelant);
        EXPECT_EQ(retour, appelant);
        EXPECT_EQ(erreur, "refusé");
    }
}

// The work may use what the caller owns: a cancelled caller still waits for its end, and gets its value.
TEST(FileGlobale, unAppelantAnnulePendantLeTravailAttendSaFin) {
    asio::io_context contexte;
    std::promise<void> libere;
    auto liberation = libere.get_future().share();
    auto tache = lance(contexte.get_executor(), [&]() -> asio::awaitable<int> {
        // Named: gcc 12 destroys a capturing lambda made inside a co_await expression twice.
        auto travail = [liberation] {
            liberation.wait();
            return 7;
        };
        co_return co_await surFileGlobale(FileGlobale::initieeParUtilisateur, std::move(travail));
    });
    contexte.poll();
    tache.annule();
    contexte.poll();
    EXPECT_FALSE(tache.estFinie());
    libere.set_value();
    int vu = 0;
    lance(contexte.get_executor(), [&]() -> asio::awaitable<void> { vu = co_await tache.resultat(); });
    contexte.run();
    EXPECT_EQ(vu, 7);
}

// One call that hangs does not hold the others: the second hop releases the first.
TEST(FileGlobale, unTravailBloqueNeRetientPasLesAutres) {
    for (const auto file : {FileGlobale::initieeParUtilisateur, FileGlobale::utilitaire}) {
        asio::io_context contexte;
        std::promise<void> libere;
        auto liberation = libere.get_future().share();
        bool premierLibere = false;
        lance(contexte.get_executor(), [&]() -> asio::awaitable<void> {
            // A generous bound only so that a fault fails instead of hanging the run.
            auto travail = [liberation] { return liberation.wait_for(60s) == std::future_status::ready; };
            premierLibere = co_await surFileGlobale(file, std::move(travail));
        });
        lance(contexte.get_executor(), [&]() -> asio::awaitable<void> {
            auto travail = [&libere] { libere.set_value(); };
            co_await surFileGlobale(file, std::move(travail));
        });
        contexte.run();
        EXPECT_TRUE(premierLibere);
    }
}

} // namespace
