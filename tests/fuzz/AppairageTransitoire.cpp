// The transient pairing against a hostile speaker: a loopback peer answers the pin start with 200, then
// every M1 with the M2 body and every M3 with the M4 body taken from the input (two big-endian bytes give
// the M2 body's length, the M4 body is the rest). Pairing either succeeds or fails with an ErreurAirPlay;
// salts, public keys and proofs of any shape must not crash it. Seeds carry a B in the group, so that runs
// reach the SRP computation and the proof check.

#include "airplay/Appairage/AppairageTransitoire.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Rtsp/LecteurMessagesRTSP.hpp"
#include "airplay/Rtsp/ReponseRTSP.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace AuralinAirPlay;
using asio::ip::tcp;

namespace {

constexpr auto surAsio = asio::experimental::as_tuple(asio::use_awaitable);

// Takes one connection and answers each pairing request with its body from the input.
asio::awaitable<void> enceinte(tcp::acceptor& accepteur, Octets m2, Octets m4) {
    auto [erreurAccepte, socket] = co_await accepteur.async_accept(surAsio);
    if (erreurAccepte) co_return;
    LecteurMessagesRTSP lecteur;
    std::array<std::uint8_t, 4096> tampon{};
    bool attendM1 = true;
    for (;;) {
        const auto [erreur, n] = co_await socket.async_read_some(asio::buffer(tampon), surAsio);
        if (erreur) co_return;
        lecteur.ajoute(OctetsVue(tampon.data(), n));
        while (const auto requete = lecteur.requeteSuivante()) {
            Octets corps;
            if (requete->url == "/pair-setup") {
                corps = attendM1 ? m2 : m4;
                attendM1 = !attendM1;
            }
            const Octets reponse = ReponseRTSP(200, "OK", "RTSP/1.0", {}, std::move(corps)).encode();
            const auto [erreurEcriture, ecrits] =
                co_await asio::async_write(socket, asio::buffer(reponse), surAsio);
            if (erreurEcriture) co_return;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    if (taille < 2) return 0;
    const std::size_t longueurM2 =
        std::min<std::size_t>(taille - 2, std::size_t{donnees[0]} << 8 | donnees[1]);
    const OctetsVue m2(donnees + 2, longueurM2);
    const OctetsVue m4(donnees + 2 + longueurM2, taille - 2 - longueurM2);

    asio::io_context io;
    tcp::acceptor accepteur(io, {asio::ip::address_v4::loopback(), 0});
    asio::co_spawn(io, enceinte(accepteur, Octets(m2.begin(), m2.end()), Octets(m4.begin(), m4.end())),
                   asio::detached);
    const std::uint16_t port = accepteur.local_endpoint().port();
    // The proof's arithmetic runs on the background pool: meanwhile nothing is queued here, and the loop must
    // wait for it instead of ending, as the program's own loops do. The loop then ends by itself, never
    // stopped: the pool lets go of its hold on this loop's work only after the pairing has resumed, and a
    // loop destroyed before that is touched from the pool's thread once gone.
    auto attente = asio::make_work_guard(io);
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            try {
                const auto client = co_await ClientRTSP::connecte("127.0.0.1", port);
                co_await AppairageTransitoire::appaire(*client);
            } catch (const ErreurAirPlay&) {
            }
            accepteur.close();
            attente.reset();
        },
        [](std::exception_ptr echec) {
            if (echec) std::abort();
        });
    io.run();
    return 0;
}
