#pragma once
// The program's one HTTPS download for updates (the feed and the artifact), over libcurl: https and nothing
// else at every hop (a redirect to http is refused), the server's certificate checked, the HTTP status
// checked (libcurl reports a 404 as a success), the body capped in size both from Content-Length and as it
// arrives, and bounded in time. Blocking: run it on a background pool.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Auralin {

struct OptionsTelechargement {
    std::size_t tailleMax = 0;
    // Certificate authorities to trust instead of the system's (a test's own CA).
    std::optional<std::filesystem::path> autorites;
};

// The body of a 200 answer. Throws ErreurMiseAJour: domain "curl" with libcurl's code, or "http" with the
// status of any other answer.
std::vector<std::uint8_t> telechargeHttps(const std::string& adresse, const OptionsTelechargement& options);

} // namespace Auralin
