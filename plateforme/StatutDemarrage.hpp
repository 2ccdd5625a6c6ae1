#pragma once
// What the desktop will do with the program's login item, with the values a login-item service reports.
// A layer may report a value outside the named ones; its reader treats it as an unknown status.

#include <cstdint>

namespace AuralinPlateforme {

enum class StatutDemarrage : std::int64_t {
    nonInscrit = 0,  // the program does not open at login
    inscrit = 1,     // it opens at login
    aAutoriser = 2,  // registered, waiting for the user's approval (no Linux desktop asks for one)
    introuvable = 3, // never registered (the XDG layer says nonInscrit instead)
};

} // namespace AuralinPlateforme
