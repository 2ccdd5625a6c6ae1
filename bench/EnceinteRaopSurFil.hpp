#pragma once
// A local fake AirPlay 1 speaker whose RTSP and UDP sides run on a thread of their own, so that its work does
// not count as the sender's; it records every datagram with its arrival instant.

#include "tests/airplay/Raop/EnceinteFactice.hpp"
#include "tests/airplay/Raop/EnregistreurUDP.hpp"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <optional>
#include <thread>


struct EnceinteRaopSurFil {
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> garde = asio::make_work_guard(io);
    std::optional<AuralinAirPlay::Tests::EnceinteFactice> rtsp{std::in_place, io.get_executor()};
    std::optional<AuralinAirPlay::Tests::EnregistreurUDP> udp{std::in_place, io.get_executor()};
    std::thread fil{[this] { io.run(); }};

    EnceinteRaopSurFil() {
        rtsp->regle("SETUP", AuralinAirPlay::Tests::EnceinteFactice::Consigne::reponse()
                                 .avecEntete("Transport", udp->transport())
                                 .avecEntete("Session", "1A2B"));
    }
    ~EnceinteRaopSurFil() {
        rtsp.reset();
        udp.reset();
        garde.reset();
        fil.join();
    }

    std::optional<Auralin::Instant> premierAudio() const {
        const auto audio = udp->datagrammes(AuralinAirPlay::Tests::EnregistreurUDP::Canal::audio);
        if (audio.empty()) return std::nullopt;
        return audio.front().recuA;
    }
};
