#pragma once
// Where a followed app runs and where it is installed, found through its Linux identities.

#include "app/EnEcoute/AppEnEcoute.hpp"
#include "app/EnEcoute/TableIdentites.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace Auralin {

// The process id of a running instance: the lowest pid whose executable (/proc/<pid>/exe, or its command
// name when the link cannot be read) is one of the app's binaries, zombies left out. Reads /proc: a short
// blocking walk, meant for the main executor as the tracker's other quick checks.
std::optional<std::int32_t> processusOuvert(AppEnEcoute app, const TableIdentites& table);
inline bool estOuverte(AppEnEcoute app, const TableIdentites& table) {
    return processusOuvert(app, table).has_value();
}

// The desktop entry of the installed app, looked up as a desktop would: $XDG_DATA_HOME/applications, then
// each folder of $XDG_DATA_DIRS (defaults as in the XDG rules), one entry id after the other.
std::optional<std::filesystem::path> emplacement(AppEnEcoute app, const TableIdentites& table);

} // namespace Auralin
