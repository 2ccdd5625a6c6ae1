#pragma once
// The read loop of a task that serves a UDP socket: it ends quietly when the socket is closed or the task is
// cancelled, both being how such a task is stopped.

#include "airplay/Transport/DatagrammeUDP.hpp"
#include "airplay/Transport/SocketUDP.hpp"

#include <asio/awaitable.hpp>

#include <functional>

namespace AuralinAirPlay {

// Hands each datagram read from `socket` to `traite` until the socket is closed, the task is cancelled or
// `traite` gives false. Both arguments must outlive the read: the caller awaits it at once.
asio::awaitable<void> lisDatagrammes(SocketUDP& socket, const std::function<bool(const DatagrammeUDP&)>& traite);

} // namespace AuralinAirPlay
