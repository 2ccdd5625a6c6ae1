#pragma once
// The UDP side of a fake AirPlay 1 speaker: its audio, control and timing ports on a loopback address, each
// recording every datagram it receives, with one arrival rank across the three, the sender's address and the
// arrival instant. `transport()` gives the Transport header a SETUP answer carries, in shairport-sync's form.
// Runs on the test's io_context, declared after it; the records are read under a lock from any thread.

#include "airplay/Commun/Octets.hpp"
#include "fondation/HorlogeContinue.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/ip/udp.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace AuralinAirPlay::Tests {

class EnregistreurUDP {
public:
    enum class Canal { audio, controle, temps };

    struct Datagramme {
        Canal canal;
        std::size_t rang; // arrival order across the three ports, from 0
        Octets donnee;
        std::string hote; // the sender's address and port
        std::uint16_t port;
        Auralin::Instant recuA;

        // The big-endian words of RTP and sync packets, at `position`; 0 past the end.
        std::uint16_t mot16(std::size_t position) const { return mot<std::uint16_t>(position); }
        std::uint32_t mot32(std::size_t position) const { return mot<std::uint32_t>(position); }

    private:
        template <typename T> T mot(std::size_t position) const {
            return lit<T>(donnee, static_cast<std::ptrdiff_t>(position), OrdreOctets::grosBoutiste).value_or(0);
        }
    };

    explicit EnregistreurUDP(asio::any_io_executor executeur, const std::string& hote = "127.0.0.1")
        : etat_(std::make_shared<Etat>(executeur, hote)) {
        for (auto& port : etat_->ports)
            asio::co_spawn(executeur, lis(etat_, port), asio::detached);
    }
    ~EnregistreurUDP() {
        asio::post(etat_->ports.front().socket.get_executor(), [etat = etat_] {
            asio::error_code ignoree;
            for (auto& port : etat->ports)
                port.socket.close(ignoree);
        });
    }
    EnregistreurUDP(const EnregistreurUDP&) = delete;
    EnregistreurUDP& operator=(const EnregistreurUDP&) = delete;

    std::uint16_t port(Canal canal) const { return etat_->ports[static_cast<std::size_t>(canal)].numero; }

    // "RTP/AVP/UDP;unicast;mode=record;control_port=C;timing_port=T;server_port=A".
    std::string transport() const {
        return "RTP/AVP/UDP;unicast;mode=record;control_port=" + std::to_string(port(Canal::controle)) +
               ";timing_port=" + std::to_string(port(Canal::temps)) +
               ";server_port=" + std::to_string(port(Canal::audio));
    }

    std::vector<Datagramme> datagrammes() const {
        std::lock_guard verrou(etat_->garde);
        return etat_->recus;
    }
    std::vector<Datagramme> datagrammes(Canal canal) const {
        std::vector<Datagramme> choisis;
        for (auto& datagramme : datagrammes())
            if (datagramme.canal == canal) choisis.push_back(std::move(datagramme));
        return choisis;
    }

private:
    struct Port {
        Port(asio::any_io_executor executeur, const std::string& hote, Canal c)
            : canal(c), socket(executeur, asio::ip::udp::endpoint(asio::ip::make_address(hote), 0)),
              numero(socket.local_endpoint().port()) {}
        Canal canal;
        asio::ip::udp::socket socket;
        std::uint16_t numero;
    };

    struct Etat {
        Etat(asio::any_io_executor executeur, const std::string& hote)
            : ports{Port(executeur, hote, Canal::audio), Port(executeur, hote, Canal::controle),
                    Port(executeur, hote, Canal::temps)} {}
        std::array<Port, 3> ports;
        mutable std::mutex garde;
        std::vector<Datagramme> recus;
    };

    static asio::awaitable<void> lis(std::shared_ptr<Etat> etat, Port& port) {
        std::array<std::uint8_t, 65536> tampon{};
        for (;;) {
            asio::ip::udp::endpoint expediteur;
            auto [erreur, taille] = co_await port.socket.async_receive_from(
                asio::buffer(tampon), expediteur, asio::experimental::as_tuple(asio::use_awaitable));
            if (erreur == asio::error::operation_aborted || !port.socket.is_open()) co_return;
            if (erreur) continue; // an ICMP error reported on the socket: nothing was received
            const auto maintenant = Auralin::HorlogeContinue::now();
            std::lock_guard verrou(etat->garde);
            etat->recus.push_back({port.canal, etat->recus.size(),
                                   Octets(tampon.begin(), tampon.begin() + static_cast<std::ptrdiff_t>(taille)),
                                   expediteur.address().to_string(), expediteur.port(), maintenant});
        }
    }

    std::shared_ptr<Etat> etat_;
};

} // namespace AuralinAirPlay::Tests
