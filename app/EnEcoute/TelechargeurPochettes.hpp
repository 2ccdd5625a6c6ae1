#pragma once
// The artwork images that players give as https addresses, downloaded and the last six kept in memory, so
// that a known image comes with its track at once. Knows nothing of players or tracks: addresses to bytes.
// Touched on one executor only (the main executor); downloads run apart while `telecharge` waits. Its owner
// (the tracker, for its whole life) keeps it until its calls have returned; when it goes, the downloads still
// under way stop.

#include "plateforme/SessionHttps.hpp"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Auralin {

class TelechargeurPochettes {
public:
    using Octets = std::vector<std::uint8_t>;
    static constexpr std::size_t capacite = 6;
    static constexpr std::size_t tailleMaximale = 8'388'608;

    // The session's settings: 5 s without data, 10 s in all, 8 MiB; the certificate authority of the system
    // unless a test gives its own.
    static AuralinPlateforme::SessionHttps::Reglages reglagesSession();

    // The download itself, given an address: the bytes or none.
    using Recuperation = std::function<asio::awaitable<std::optional<Octets>>(std::string)>;

    explicit TelechargeurPochettes(AuralinPlateforme::SessionHttps::Reglages reglages = reglagesSession());
    // Downloads through `recuperation` (the tracker's tests script it).
    explicit TelechargeurPochettes(Recuperation recuperation);

    // The bytes held for `url`, which then becomes the most recently used; a miss changes nothing.
    std::optional<Octets> enCache(const std::string& url);

    // From the cache, or downloaded when the address is "https" (nothing is tried otherwise). A download is
    // kept, the least recently used of more than six going; a failure leaves no trace.
    asio::awaitable<std::optional<Octets>> telecharge(std::string url);

    // The download alone, with `session`, touching no cache.
    static asio::awaitable<std::optional<Octets>> recupere(std::string url,
                                                           std::shared_ptr<AuralinPlateforme::SessionHttps> session);

private:
    // Holds the session, shared with the downloads under way, which it outlives; they stop when the
    // downloader goes.
    Recuperation recuperation_;
    std::map<std::string, Octets> cache_;
    // From least to most recently used.
    std::deque<std::string> ordre_;
};

} // namespace Auralin
