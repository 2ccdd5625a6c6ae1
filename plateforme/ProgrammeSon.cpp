#include "plateforme/ProgrammeSon.hpp"

#include <unistd.h>

#include <array>
#include <string>

namespace AuralinPlateforme {

namespace {

// The name of the executable that `pid` runs, as libpulse declares it (the last part of its path); empty when
// it cannot be read (gone, or not ours to see).
std::string executable(std::int32_t pid) {
    const auto lien = "/proc/" + std::to_string(pid) + "/exe";
    std::array<char, 4096> chemin{};
    const auto longueur = ::readlink(lien.c_str(), chemin.data(), chemin.size());
    if (longueur <= 0 || static_cast<std::size_t>(longueur) == chemin.size()) return {};
    std::string_view nom(chemin.data(), static_cast<std::size_t>(longueur));
    // An executable replaced while it runs (a package upgrade) keeps its name with this mark.
    constexpr std::string_view remplace = " (deleted)";
    if (nom.ends_with(remplace)) nom.remove_suffix(remplace.size());
    return std::string(nom.substr(nom.rfind('/') + 1));
}

} // namespace

std::uint32_t programmeDe(std::int32_t pid, std::string_view binaire, std::uint32_t client) {
    if (pid <= 0 || binaire.empty() || static_cast<std::uint32_t>(pid) >= bitProcessus) return client;
    return executable(pid) == binaire ? bitProcessus | static_cast<std::uint32_t>(pid) : client;
}

} // namespace AuralinPlateforme
