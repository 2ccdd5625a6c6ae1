#pragma once
// Datagrams that a speaker, or a stranger, sends to the sender's UDP ports: resend requests to its control
// port, foreign bytes, time requests. Sent from a loopback address of the test's choice (127.0.0.2 stands for
// a host that is not the speaker), from a port of its own.

#include "airplay/Commun/Octets.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/ip/udp.hpp>

#include <cstdint>
#include <string>

namespace AuralinAirPlay::Tests {

class InjecteurUDP {
public:
    explicit InjecteurUDP(asio::any_io_executor executeur, const std::string& hote = "127.0.0.1")
        : socket_(executeur, asio::ip::udp::endpoint(asio::ip::make_address(hote), 0)) {}

    std::uint16_t port() const { return socket_.local_endpoint().port(); }

    // Sent at once, whole (loopback datagrams are never split).
    void envoie(OctetsVue donnee, std::uint16_t port, const std::string& hote = "127.0.0.1") {
        socket_.send_to(asio::buffer(donnee.data(), donnee.size()),
                        asio::ip::udp::endpoint(asio::ip::make_address(hote), port));
    }

    // An AirPlay 1 resend request: 0x80, 0xD5 (type 0x55 with the marker bit), its own sequence number, then
    // the first missing packet's sequence number and how many follow it, all big-endian.
    static Octets demandeRetransmission(std::uint16_t numero, std::uint16_t premier, std::uint16_t nombre) {
        const auto octet = [](std::uint16_t v, int decalage) { return static_cast<std::uint8_t>(v >> decalage); };
        return {0x80, 0xD5, octet(numero, 8), octet(numero, 0), octet(premier, 8), octet(premier, 0),
                octet(nombre, 8), octet(nombre, 0)};
    }

private:
    asio::ip::udp::socket socket_;
};

} // namespace AuralinAirPlay::Tests
