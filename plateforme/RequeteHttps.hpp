#pragma once
// The program's one HTTPS request, over libcurl, shared by the artwork downloads and the update engine:
// https and nothing else at every hop (a redirect to http is refused), the server's certificate checked, a
// 2xx status required (libcurl reports a 404 as a success), the body capped in size both where it is
// announced and as it comes (a chunked body announces nothing), nothing kept on disk. A server that does not
// connect within 30 s or stalls below 1 KB/s for a minute is given up on; callers with tighter bounds stop
// it through `abandonne`. Blocking: run it on a thread of its own or a background pool.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace AuralinPlateforme {

struct OptionsRequeteHttps {
    std::size_t tailleMaximale = 8'388'608;
    long redirectionsMaximales = 5;
    // A certificate authority to trust instead of the system's: tests only.
    std::optional<std::filesystem::path> autoriteDeTest;
    // Asked as the transfer goes (from its thread): true stops it.
    std::function<bool()> abandonne;
    // Told, on the transfer's thread, each time bytes come.
    std::function<void()> surDonnees;
};

// Why a request gave no body.
struct EchecHttps {
    enum class Genre {
        transfert, // libcurl failed: `code` is its CURLcode (another scheme, TLS, connection, time-out…)
        statut,    // the server answered: `code` is the HTTP status, not 2xx
        tropGrand, // past `tailleMaximale`
        vide,      // a 2xx answer without a byte
        abandonne, // `abandonne` said so
    };
    Genre genre;
    long code = 0;
    std::string description;
};

struct ReponseHttps {
    std::optional<std::vector<std::uint8_t>> corps; // the whole body, when the request succeeded
    std::optional<EchecHttps> echec;                // otherwise why
};

// A GET of `url`. Never throws for a network or server failure: the failure is in the answer.
ReponseHttps requeteHttps(const std::string& url, const OptionsRequeteHttps& options);

} // namespace AuralinPlateforme
