#include "plateforme/ProgrammeSon.hpp"

#include "plateforme/FicheProcessus.hpp"

namespace AuralinPlateforme {

std::uint32_t programmeDe(std::int32_t pid, std::string_view binaire, std::uint32_t client) {
    if (pid <= 0 || binaire.empty() || static_cast<std::uint32_t>(pid) >= bitProcessus) return client;
    return executableDe(pid) == binaire ? bitProcessus | static_cast<std::uint32_t>(pid) : client;
}

} // namespace AuralinPlateforme
