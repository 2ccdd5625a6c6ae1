#pragma once
// Where a followed app is installed, found through its Linux identities.

#include "app/EnEcoute/AppEnEcoute.hpp"
#include "app/EnEcoute/TableIdentites.hpp"

#include <filesystem>
#include <optional>

namespace Auralin {

// The desktop entry of the installed app, looked up as a desktop would: $XDG_DATA_HOME/applications, then
// each folder of $XDG_DATA_DIRS (defaults as in the XDG rules), one entry id after the other.
std::optional<std::filesystem::path> emplacement(AppEnEcoute app, const TableIdentites& table);

} // namespace Auralin
