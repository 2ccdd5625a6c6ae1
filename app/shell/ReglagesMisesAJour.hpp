#pragma once
// The update feed's address and the Base64 of its Ed25519 public key (32 raw bytes), as the build set them
// (CMake cache variables AURALIN_MISES_A_JOUR_FLUX and AURALIN_MISES_A_JOUR_CLE). Their defaults are
// placeholders: a default build never starts the update engine.

#include <optional>
#include <string>

namespace Auralin {

struct ReglagesMisesAJour {
    std::optional<std::string> flux;
    std::optional<std::string> cle;
};

ReglagesMisesAJour reglagesMisesAJourDeConstruction();
// The program's own version (the project's version).
const char* versionProgramme();

} // namespace Auralin
