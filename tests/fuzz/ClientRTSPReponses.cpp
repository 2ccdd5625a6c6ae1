// The RTSP client's response path over a real loopback connection: whatever the speaker sends, an exchange
// either gives a response numbered for its own request (or not numbered) or fails with an ErreurAirPlay, and
// when every exchange succeeded, the bytes no response took reach the decryption installed next whole and in
// order: they are the end of what was sent.
//
// Input: [the number of requests, 1 to 4, in the first byte][the speaker's bytes].

#include "airplay/Commun/Journal.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Rtsp/ClientRTSP.hpp"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;

namespace {

// A listening socket on 127.0.0.1 for the whole run; its port.
std::pair<int, std::uint16_t> ecoute() {
    static const auto e = [] {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t longueur = sizeof adresse;
        if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&adresse), longueur) != 0 || ::listen(s, 4) != 0 ||
            ::getsockname(s, reinterpret_cast<sockaddr*>(&adresse), &longueur) != 0)
            __builtin_trap();
        return std::pair{s, ntohs(adresse.sin_port)};
    }();
    return e;
}

// Passes the bytes through, keeping a copy of everything it was handed.
class Temoin final : public TransformationFlux {
public:
    explicit Temoin(Octets& recus) : recus_(recus) {}
    Octets chiffre(OctetsVue clair) override { return Octets(clair.begin(), clair.end()); }
    Octets dechiffre(OctetsVue recu) override {
        recus_.insert(recus_.end(), recu.begin(), recu.end());
        return Octets(recu.begin(), recu.end());
    }

private:
    Octets& recus_;
};

// Runs `corps` on `io` to its end; the connection's receive loop may keep other work pending.
void execute(asio::io_context& io, asio::awaitable<void> corps) {
    bool fini = false;
    asio::co_spawn(io, std::move(corps), [&fini](const std::exception_ptr&) { fini = true; });
    while (!fini && io.run_one() > 0) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Journal::regleNiveau(NiveauJournal::silencieux);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    if (taille == 0) return 0;
    const int requetes = 1 + donnees[0] % 4;
    const OctetsVue envoye(donnees + 1, taille - 1);
    const auto [ecouteur, portEcoute] = ecoute();
    const std::uint16_t port = portEcoute;

    asio::io_context io;
    std::shared_ptr<ConnexionTCP> connexion;
    execute(io, [&]() -> asio::awaitable<void> { connexion = co_await ConnexionTCP::ouvre("127.0.0.1", port, 5s); }());
    if (!connexion) __builtin_trap();
    const int pair = ::accept(ecouteur, nullptr, nullptr);
    if (pair < 0 || ::write(pair, envoye.data(), envoye.size()) != static_cast<ssize_t>(envoye.size())) __builtin_trap();
    ::shutdown(pair, SHUT_WR);

    Octets recus;
    bool toutesReussies = true;
    execute(io, [&]() -> asio::awaitable<void> {
        auto client = std::make_shared<ClientRTSP>(io.get_executor(), connexion);
        for (int cseq = 0; cseq < requetes && toutesReussies; ++cseq) {
            try {
                const auto reponse = co_await client->envoie(RequeteRTSP("OPTIONS", "*"), 5s, true);
                if (reponse.cseq() && *reponse.cseq() != cseq) __builtin_trap();
            } catch (const ErreurAirPlay&) {
                toutesReussies = false;
            }
        }
        try {
            co_await client->installe(std::make_unique<Temoin>(recus));
            for (;;)
                co_await connexion->recois(5s);
        } catch (const ErreurAirPlay& e) {
            if (e.cas() == ErreurAirPlay::Cas::delaiDepasse) __builtin_trap();
        }
    }());
    ::close(pair);

    if (toutesReussies &&
        (recus.size() > envoye.size() || !std::equal(recus.begin(), recus.end(), envoye.end() - static_cast<std::ptrdiff_t>(recus.size()))))
        __builtin_trap();
    return 0;
}
