#pragma once
// A sender's side for the tests against a real receiver: its io_context, the group's clock and timing
// server, and sessions towards 127.0.0.1. The destructor stops the timing server and runs the context once
// more, so that the cancelled tasks see their end.

#include "airplay/Raop/RaopSession.hpp"

#include <asio/io_context.hpp>

#include <cstdint>
#include <memory>

namespace AuralinAirPlay::Tests {

struct BancShairport {
    asio::io_context io;
    std::shared_ptr<const HorlogeCommune> horloge = std::make_shared<HorlogeCommune>();
    std::shared_ptr<HorlogeServeurTemps> serveur =
        HorlogeServeurTemps::cree(io.get_executor(), std::make_shared<SocketUDP>(io.get_executor()), horloge);

    BancShairport() { serveur->demarre(); }
    ~BancShairport() {
        serveur->arrete();
        serveur->socket()->ferme();
        io.restart();
        io.run();
    }
    BancShairport(const BancShairport&) = delete;
    BancShairport& operator=(const BancShairport&) = delete;

    std::shared_ptr<RaopSession> session(std::uint16_t port, RaopReglages reglages = RaopReglages()) {
        return RaopSession::cree(io.get_executor(), RaopCible{"shairport", "127.0.0.1", port}, horloge, serveur,
                                 reglages);
    }
};

} // namespace AuralinAirPlay::Tests
