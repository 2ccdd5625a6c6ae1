#pragma once
// Which app a sound-server client belongs to. The followed apps keep their stored identifiers; each has its
// Linux programs, known by the names and ids their clients declare (application.process.binary,
// application.id, the Flatpak app id). Those are declared by the client itself: they name an app, they do not
// prove it.

#include "plateforme/RequetesPulse.hpp"

#include <string>

namespace Auralin {

// The followed app's identifier when one of the client's identities is one of its programs; else the
// client's most specific identity (Flatpak id, then application.id, then program name); empty without any.
std::string identiteApp(const AuralinPlateforme::ClientPulse& client);

} // namespace Auralin
