/*
 * Feeds datagrams to a handler one at a time, taking any `ErreurAirPlay` from the read as the end.
 */
#include "airplay/Transport/LectureUDP.hpp"

#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <optional>

namespace AuralinAirPlay {

asio::awaitable<void> lisDatagrammes(SocketUDP& socket, const std::function<bool(const DatagrammeUDP&)>& traite) {
    for (;;) {
        std::optional<DatagrammeUDP> datagramme;
        try {
            datagramme.emplace(co_await socket.recois(std::nullopt));
        } catch (const ErreurAirPlay&) {
            co_return;
        }
        // Outside the `try`, so an error thrown by `traite` reaches the caller.
        if (!traite(*datagramme)) co_return;
    }
}

} // namespace AuralinAirPlay
