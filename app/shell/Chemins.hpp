#pragma once
// Where the program's two logs live: the application log and the sender library's log (standard error),
// side by side in the user's cache folder, $XDG_CACHE_HOME/auralin/ (~/.cache/auralin/ by default).
// Each value is worked out once, at its first use, so that both files stay in one folder for the whole run.

#include <filesystem>

namespace Auralin::Chemins {

const std::filesystem::path& dossier();
// dossier() / "auralin.log"
const std::filesystem::path& journal();
// dossier() / "sdk.log"
const std::filesystem::path& journalSDK();

} // namespace Auralin::Chemins
