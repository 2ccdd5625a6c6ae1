#include "airplay/Transport/ConnexionTCP.hpp"
#include "airplay/Transport/SocketUDP.hpp"

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/Tache.hpp"
#include "tests/commun/EcouteLocale.hpp"
#include "tests/commun/PairUDP.hpp"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <memory>
#include <thread>
#include <vector>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;

namespace {

// Four threads run the context, as the library's do: completions of one socket can be queued behind its
// closing.
class ContexteQuatreFils {
public:
    ContexteQuatreFils() {
        for (int i = 0; i < 4; ++i)
            fils_.emplace_back([this] { io_.run(); });
    }
    ~ContexteQuatreFils() {
        garde_.reset();
        io_.stop();
        for (auto& fil : fils_)
            fil.join();
    }
    asio::any_io_executor executeur() { return io_.get_executor(); }

private:
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> garde_{io_.get_executor()};
    std::vector<std::thread> fils_;
};

// Receives one datagram on `socket` from another thread of the context; false when none came.
bool recoitUn(const asio::any_io_executor& executeur, const std::shared_ptr<SocketUDP>& socket,
              const AuralinTests::PairUDP& emetteur) {
    std::promise<bool> recu;
    Auralin::lance(executeur, [socket, &recu]() -> asio::awaitable<void> {
        bool ok = true;
        try {
            co_await socket->recois(10s);
        } catch (const ErreurAirPlay&) {
            ok = false;
        }
        recu.set_value(ok);
    });
    emetteur.envoie(Octets{1}, socket->portLocal());
    return recu.get_future().get();
}

// A listener on 127.0.0.1 that closes every connection as soon as it accepts it.
class PairQuiRaccroche {
public:
    PairQuiRaccroche()
        : fil_([this] {
              for (int client; (client = ::accept(ecoute_.descripteur(), nullptr, nullptr)) >= 0;)
                  ::close(client);
          }) {}
    ~PairQuiRaccroche() {
        ::shutdown(ecoute_.descripteur(), SHUT_RDWR);
        fil_.join();
    }
    std::uint16_t port() const { return ecoute_.port(); }

private:
    AuralinTests::EcouteLocale ecoute_{64};
    std::thread fil_;
};

} // namespace

// The ends of a connection are read before its receive loop, which runs on other threads, can close it
// because the peer hung up at once.
TEST(ConnexionTCPConcurrence, lesExtremitesSontLuesAvantQueLaBoucleDeReceptionNeFerme) {
    ContexteQuatreFils contexte;
    const PairQuiRaccroche pair;
    for (int tour = 0; tour < 300; ++tour) {
        std::promise<std::optional<std::string>> locale;
        Auralin::lance(contexte.executeur(), [&pair, &locale]() -> asio::awaitable<void> {
            try {
                const auto connexion = co_await ConnexionTCP::ouvre("127.0.0.1", pair.port());
                locale.set_value(connexion->adresseLocale());
            } catch (const ErreurAirPlay& e) {
                locale.set_exception(std::make_exception_ptr(e));
            }
        });
        ASSERT_EQ(locale.get_future().get(), std::optional<std::string>("127.0.0.1")) << "tour " << tour;
    }
}

// A closed socket must never read from the descriptor number the system gives to the next socket: that
// socket's datagram would be stolen, or a thread of the context would block in a foreign blocking socket.
TEST(SocketUDPConcurrence, uneSocketFermeeNeLitJamaisLeDescripteurQuiLuiSuccede) {
    ContexteQuatreFils contexte;
    const AuralinTests::PairUDP emetteur;
    int voles = 0;
    for (int tour = 0; tour < 3000 && voles == 0; ++tour) {
        auto socket = std::make_shared<SocketUDP>(contexte.executeur());
        ASSERT_TRUE(recoitUn(contexte.executeur(), socket, emetteur)) << "tour " << tour;
        // Its readiness races with the closing.
        emetteur.envoie(Octets{1}, socket->portLocal());
        socket->ferme();
        socket.reset();
        const AuralinTests::PairUDP suivante;
        suivante.envoie(Octets{2}, suivante.port());
        if (!suivante.recois(2s)) {
            ++voles;
            ADD_FAILURE() << "datagramme volé au tour " << tour;
        }
    }
}
