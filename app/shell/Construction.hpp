#pragma once
// What the start-up log says of the running program: its version, the build it comes from, and the
// processor architecture it was built for.

namespace Auralin {

// The revision the program was built from (a short git hash), "?" when the build did not know it.
const char* constructionProgramme();
// "x86_64", "aarch64"…, "?" for an architecture the build does not name.
const char* architectureProgramme();

} // namespace Auralin
