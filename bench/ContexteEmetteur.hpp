#pragma once
// The sender's side of a session benchmark: a context run on the benchmark's thread, the group's clock and a
// running timing server, as a session needs them.

#include "airplay/Horloge/HorlogeCommune.hpp"
#include "airplay/Horloge/HorlogeServeurTemps.hpp"
#include "airplay/Transport/SocketUDP.hpp"

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include <exception>
#include <memory>

namespace AuralinAirPlay::Banc {

struct ContexteEmetteur {
    asio::io_context io;
    std::shared_ptr<const HorlogeCommune> horloge = std::make_shared<HorlogeCommune>();
    std::shared_ptr<HorlogeServeurTemps> serveur =
        HorlogeServeurTemps::cree(io.get_executor(), std::make_shared<SocketUDP>(io.get_executor()), horloge);

    ContexteEmetteur() { serveur->demarre(); }
    ~ContexteEmetteur() {
        serveur->arrete();
        serveur->socket()->ferme();
        io.restart();
        io.run();
    }
    ContexteEmetteur(const ContexteEmetteur&) = delete;
    ContexteEmetteur& operator=(const ContexteEmetteur&) = delete;

    // Runs `corps` to its end; the session's own tasks (control reader, keep-alive) wait on.
    void execute(asio::awaitable<void> corps) {
        std::exception_ptr echec;
        asio::co_spawn(io, std::move(corps), [this, &echec](const std::exception_ptr& e) {
            echec = e;
            io.stop();
        });
        io.restart();
        io.run();
        if (echec) std::rethrow_exception(echec);
    }
};

} // namespace AuralinAirPlay::Banc
