#include "plateforme/ProgrammeSon.hpp"

#include "plateforme/FicheProcessus.hpp"

#include <algorithm>
#include <array>

namespace AuralinPlateforme {

std::uint32_t programmeDe(std::int32_t pid, std::string_view binaire, std::uint32_t client) {
    if (pid <= 0 || binaire.empty() || static_cast<std::uint32_t>(pid) >= bitProcessus) return client;
    return executableDe(pid) == binaire ? bitProcessus | static_cast<std::uint32_t>(pid) : client;
}

bool estUnInterpreteur(std::string_view nom) {
    // The languages a desktop program that plays sound itself is written in (GTK and GStreamer have Python,
    // JavaScript and Lua bindings; a Java program's process is "java" too). A shell is not one: a script that
    // plays sound starts a player, a process of its own that declares its own executable.
    constexpr std::array<std::string_view, 9> interpreteurs{"python", "perl",        "ruby", "node", "nodejs",
                                                            "gjs",    "gjs-console", "java", "lua"};
    const auto version = nom.find_last_not_of("0123456789.");
    if (version == std::string_view::npos) return false;
    return std::ranges::find(interpreteurs, nom.substr(0, version + 1)) != interpreteurs.end();
}

std::string nomDuProgramme(std::uint32_t programme, std::string_view binaire) {
    if (!estUnInterpreteur(binaire)) return std::string(binaire);
    // One reading of the process, its executable checked again: the name is that of a process that runs the
    // declared interpreter, not of a later one given its pid.
    const auto processus = estUnProcessus(programme) ? lisProcessus(pidDe(programme)) : std::nullopt;
    if (!processus || processus->executable != binaire || estUnInterpreteur(processus->nom)) return {};
    return processus->nom;
}

} // namespace AuralinPlateforme
