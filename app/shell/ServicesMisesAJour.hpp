#pragma once
// The update engine's services in the program: downloads over HTTPS with the system's certificate
// authorities, and the installation rule (replace only a copy the user owns; otherwise leave the verified
// artifact in the cache folder's "mises-a-jour" and say where).

#include "app/shell/MoteurMisesAJour.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Auralin {

// The body of an https address, at most `tailleMax` bytes (`requeteHttps`). Blocking. Throws
// ErreurMiseAJour: domain "curl" with libcurl's code (another scheme at any hop, TLS, too large…), or
// "http" with the status of an answer other than 2xx or without a byte. `autorite`: tests only.
std::vector<std::uint8_t> telechargeMiseAJour(const std::string& adresse, std::size_t tailleMax,
                                              const std::optional<std::filesystem::path>& autorite = std::nullopt);

ServicesMoteur servicesMisesAJour(std::function<void(const FluxMiseAJour* trouvee)> presente);

} // namespace Auralin
