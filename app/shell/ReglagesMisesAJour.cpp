/*
 * Returns the feed address, key and program version that preprocessor macros supply at build time.
 */
#include "app/shell/ReglagesMisesAJour.hpp"

namespace Auralin {

ReglagesMisesAJour reglagesMisesAJourDeConstruction() {
    return {AURALIN_MISES_A_JOUR_FLUX, AURALIN_MISES_A_JOUR_CLE};
}

const char* versionProgramme() { return AURALIN_VERSION; }

} // namespace Auralin
