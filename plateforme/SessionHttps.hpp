#pragma once
// Downloads of small files awaited on the caller's executor: each transfer is one `requeteHttps` (https at
// every hop, TLS verified, 2xx only, size capped) on a thread of its own, watched on the continuous clock
// for tighter time-outs than the request's own. Destroying the session stops every transfer still running
// and waits for their threads; the last reference may go on one of them (`partageHorsDeSonFil`).

#include "fondation/HorlogeContinue.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace AuralinPlateforme {

class SessionHttps {
public:
    struct Reglages {
        // The longest wait for more data (from the start for the first bytes).
        Auralin::Duree delaiSansDonnees = std::chrono::seconds(5);
        // The longest whole transfer.
        Auralin::Duree delaiTotal = std::chrono::seconds(10);
        std::size_t tailleMaximale = 8'388'608;
        long redirectionsMaximales = 5;
        // A certificate authority to trust instead of the system's: tests only.
        std::optional<std::filesystem::path> autoriteDeTest;
    };

    static std::shared_ptr<SessionHttps> ouvre(Reglages reglages);
    ~SessionHttps();
    SessionHttps(const SessionHttps&) = delete;
    SessionHttps& operator=(const SessionHttps&) = delete;

    // A GET of `url`: the body of a 2xx answer of at least one byte and at most `tailleMaximale` bytes, reached
    // over https only; none on any failure (another scheme at any step, TLS, status, size, time-out, the
    // caller's cancellation), which also stops the transfer.
    asio::awaitable<std::optional<std::vector<std::uint8_t>>> telecharge(std::string url);

private:
    struct Transfert;
    explicit SessionHttps(Reglages reglages);
    void rangeLesFinis();
    bool surSonFil();

    Reglages reglages_;
    std::mutex garde_;
    std::vector<std::pair<std::shared_ptr<Transfert>, std::thread>> transferts_;
};

} // namespace AuralinPlateforme
