#pragma once
// Which app a sound-server client belongs to. The followed apps keep their stored identifiers; each has its
// Linux programs, known by the names and ids their clients declare (application.process.binary,
// application.id, the Flatpak app id) or, for a program that an interpreter runs, by the name of its process
// (`ClientPulse::identite`). The declarations are the client's own: they name an app, they do not prove it.

#include "plateforme/FicheProcessus.hpp"
#include "plateforme/RequetesPulse.hpp"

#include <string>

namespace Auralin {

// The followed app's identifier when one of the client's identities is one of its programs; else the
// client's most specific identity (Flatpak id, then application.id, then its program's name); empty without
// any.
std::string identiteApp(const AuralinPlateforme::ClientPulse& client);

// Whether the process itself says it is one of the followed apps' programs: the name it runs under (a
// script's, for a player that an interpreter runs) or its executable's. Unlike a client's declaration, no
// other program can make a process say so.
bool estUneAppSuivie(const AuralinPlateforme::FicheProcessus& processus);

} // namespace Auralin
