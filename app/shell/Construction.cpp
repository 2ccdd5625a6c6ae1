/*
 * Gives two build-time facts as string literals: the revision from the generated header, with "?"
 * replacing an empty one, and the architecture the preprocessor selects for the compile target.
 */
#include "app/shell/Construction.hpp"

#include "RevisionConstruction.hpp"

namespace Auralin {

const char* constructionProgramme() { return *AURALIN_CONSTRUCTION ? AURALIN_CONSTRUCTION : "?"; }

const char* architectureProgramme() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__i386__)
    return "i386";
#elif defined(__arm__)
    return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#else
    return "?";
#endif
}

} // namespace Auralin
