#pragma once
// Which program a client of the sound server, or one of its streams, belongs to. A player may close its
// connection and open a new one at every track (Rhythmbox does), so a client is not the program: the clients
// that declare one running process of this machine are one program, named after that process and lasting as
// long as it runs. The declaration is the client's own (libpulse fills in its pid and its executable's name),
// so it is believed only when /proc agrees: that pid runs an executable of that name. A client whose
// declaration does not hold (none, another machine's, a sandbox's own pid numbers, a name set by hand) is a
// program of its own, named after its index, for as long as it is connected.

#include <cstdint>
#include <string_view>

namespace AuralinPlateforme {

// A program named after a process carries this bit beside its pid; one named after a client is the client's
// index, which never reaches it.
inline constexpr std::uint32_t bitProcessus = 0x80000000u;

// Reads /proc: a few system calls, no wait.
std::uint32_t programmeDe(std::int32_t pid, std::string_view binaire, std::uint32_t client);

constexpr bool estUnProcessus(std::uint32_t programme) { return (programme & bitProcessus) != 0; }
// The process of a program named after one; 0 for a program named after a client.
constexpr std::int32_t pidDe(std::uint32_t programme) {
    return estUnProcessus(programme) ? static_cast<std::int32_t>(programme & ~bitProcessus) : 0;
}

} // namespace AuralinPlateforme
