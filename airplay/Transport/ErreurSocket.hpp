#pragma once
// The library's error for the errno of a failed socket call, the same for TCP and UDP.

#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <string>
#include <string_view>

namespace AuralinAirPlay {

// An unreachable host or network is `introuvable`, a refusal `connexionRefusee`, a silence `delaiDepasse`,
// a broken or ended connection `connexionPerdue`; any other errno is `reseau` with the system's message,
// after "<appel> : " when the call is named. A shortage of file descriptors (EMFILE for this program, ENFILE
// for the whole system) is `reseau` too, with a detail that names it, and it is also written to the log on
// its own line: nothing the speaker did, and what a person looking for why rooms vanish must find.
ErreurAirPlay erreurSocket(int numero, std::string_view appel = {});

// The system's message for an errno.
std::string texteErrno(int numero);

} // namespace AuralinAirPlay
