#pragma once
// A TCP relay on the test's own context between a session and the real test receiver. It passes every byte
// both ways until the test cuts it; from then on the receiver is out of the picture and the relay plays a
// speaker gone quiet: it swallows what the session sends and passes nothing back, or it hangs up at the
// session's next request. It notes the instant the session's first bytes came after the cut. With the
// receiver out of the exchange, only the session's own timers decide what follows, so that part of a test
// may run on the virtual clock.
//
// Its sockets set TCP_NODELAY, as every TCP peer under virtual time must.

#include "fondation/HorlogeContinue.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace AuralinAirPlay::Essais {

class RelaisCoupable {
public:
    enum class Coupure { silence, raccroche };

    RelaisCoupable(asio::io_context& io, std::uint16_t portRecepteur)
        : accepteur_(io, {asio::ip::address_v4::loopback(), 0}), portRecepteur_(portRecepteur) {
        asio::co_spawn(io, accepte(), asio::detached);
    }

    std::uint16_t port() const { return accepteur_.local_endpoint().port(); }

    void coupe(Coupure coupure) { coupure_ = coupure; }

    std::optional<Auralin::Instant> premiereRequeteApresCoupure() const { return premiere_; }

    // Closes everything; the test runs the context once more so that the relay's tasks end.
    void ferme() {
        std::error_code ignoree;
        accepteur_.close(ignoree);
        for (const auto& socket : sockets_)
            socket->close(ignoree);
    }

private:
    using tcp = asio::ip::tcp;
    static constexpr auto surAsio = asio::experimental::as_tuple(asio::use_awaitable);

    asio::awaitable<void> accepte() {
        for (;;) {
            auto [erreur, socket] = co_await accepteur_.async_accept(surAsio);
            if (erreur) co_return;
            auto emetteur = std::make_shared<tcp::socket>(std::move(socket));
            auto recepteur = std::make_shared<tcp::socket>(accepteur_.get_executor());
            const auto [erreurConnexion] = co_await recepteur->async_connect(
                {asio::ip::address_v4::loopback(), portRecepteur_}, surAsio);
            if (erreurConnexion) co_return;
            for (const auto& s : {emetteur, recepteur}) {
                s->set_option(tcp::no_delay(true));
                sockets_.push_back(s);
            }
            asio::co_spawn(accepteur_.get_executor(), transmets(emetteur, recepteur, true), asio::detached);
            asio::co_spawn(accepteur_.get_executor(), transmets(recepteur, emetteur, false), asio::detached);
        }
    }

    // One direction; its end (a close on either side) ends the other as well.
    asio::awaitable<void> transmets(std::shared_ptr<tcp::socket> de, std::shared_ptr<tcp::socket> vers,
                                    bool deLEmetteur) {
        std::array<std::uint8_t, 16384> tampon{};
        for (;;) {
            const auto [erreur, n] = co_await de->async_read_some(asio::buffer(tampon), surAsio);
            if (erreur) break;
            if (coupure_) {
                if (!deLEmetteur) continue;
                if (!premiere_) premiere_ = Auralin::HorlogeContinue::now();
                if (*coupure_ == Coupure::raccroche) break;
                continue;
            }
            const auto [erreurEcriture, ecrits] = co_await asio::async_write(*vers, asio::buffer(tampon, n), surAsio);
            if (erreurEcriture) break;
        }
        std::error_code ignoree;
        for (const auto& s : {de, vers}) {
            s->shutdown(tcp::socket::shutdown_both, ignoree);
            s->close(ignoree);
        }
    }

    tcp::acceptor accepteur_;
    std::uint16_t portRecepteur_;
    std::optional<Coupure> coupure_;
    std::optional<Auralin::Instant> premiere_;
    std::vector<std::shared_ptr<tcp::socket>> sockets_;
};

} // namespace AuralinAirPlay::Essais
