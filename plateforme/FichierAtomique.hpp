#pragma once
// Small files that must survive a crash whole: a reader, or the next launch, finds either the old document or
// the new one, never a mix. The new text goes to a temporary file in the same folder (a rename never crosses
// file systems), reaches the disk, then takes the old file's name in one rename.

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace AuralinPlateforme {

// Creates `dossier` and each missing parent with `mode`; folders already there are left as they are.
// Throws std::system_error naming the call and the path (ENOTDIR when a file stands where a folder goes).
void creeDossiers(const std::filesystem::path& dossier, mode_t mode);

// Replaces `fichier` with `contenu`, the new file carrying `mode` from its creation on. The folder must exist.
// Throws std::system_error naming the call and the path; the old file is then untouched and no temporary
// file is left behind.
void ecrisAtomiquement(const std::filesystem::path& fichier, std::string_view contenu, mode_t mode);

} // namespace AuralinPlateforme
