#pragma once
// The second of the program's two logs at start-up: the application log exists already (the delegate makes
// it first), then standard error goes to sdk.log. An application log whose file was refused (a link in its
// place, a folder that cannot be made) is off for the whole run and cannot say so itself: it is said once on
// standard error before it leaves the terminal, and once in sdk.log after, as a record of the library's log.
// An sdk.log that is refused leaves the library's log on the terminal, which is told why.

#include "app/shell/Journal.hpp"
#include "app/shell/JournalSDK.hpp"

#include <filesystem>
#include <optional>

namespace Auralin {

// Makes `sdk` over `fichier`.
void ouvreJournalSDK(std::optional<JournalSDK>& sdk, const Journal& journal, std::filesystem::path fichier);

} // namespace Auralin
