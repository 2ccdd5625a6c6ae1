#pragma once
// The library's error for the errno of a failed socket call, the same for TCP and UDP.

#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <string>
#include <string_view>

namespace AuralinAirPlay {

// An unreachable host or network is `introuvable`, a refusal `connexionRefusee`, a silence `delaiDepasse`,
// a broken or ended connection `connexionPerdue`; any other errno is `reseau` with the system's message,
// after "<appel> : " when the call is named.
ErreurAirPlay erreurSocket(int numero, std::string_view appel = {});

// The system's message for an errno.
std::string texteErrno(int numero);

} // namespace AuralinAirPlay
