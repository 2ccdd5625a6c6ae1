#pragma once
// Which program a client of the sound server, or one of its streams, belongs to. A player may close its
// connection and open a new one at every track (Rhythmbox does), so a client is not the program: the clients
// that declare one running process of this machine are one program, named after that process and lasting as
// long as it runs. The declaration is the client's own (libpulse fills in its pid and its executable's name),
// so it is believed only when /proc agrees: that pid runs an executable of that name. A client whose
// declaration does not hold (none, another machine's, a sandbox's own pid numbers, a name set by hand) is a
// program of its own, named after its index, for as long as it is connected.
//
// A program's name is its executable's, except for an interpreter's: Quod Libet, Lollypop and gPodder are
// Python scripts, and their clients all declare "python3.11". Such a program goes by the name its process
// runs under, which is the script's when the script was started through its first line (Quod Libet also
// sets it itself): only a process that /proc vouches for tells it.

#include <cstdint>
#include <string>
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

// Whether an executable's file name (or a process's name) is an interpreter's, whatever its version
// ("python3.11", "perl5.36.0"): it says which language runs, not which program.
bool estUnInterpreteur(std::string_view nom);

// The name of the program `programme` (`programmeDe`) whose clients declare the executable `binaire`: that
// executable's, or for an interpreter's the name its process runs under, when /proc vouches for that process
// and the name is not the interpreter's own (`python3 script` runs as "python3"); empty when nothing names
// it. Reads /proc for an interpreter only.
std::string nomDuProgramme(std::uint32_t programme, std::string_view binaire);

} // namespace AuralinPlateforme
