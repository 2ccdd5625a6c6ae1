#pragma once
// A shell command run by a test, most often a peer script or a peer's own tool; whatever it starts is the
// test's and goes with it (tests/commun/Faucheur.hpp).

#include "tests/commun/Faucheur.hpp"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace AuralinTests {

// The standard output of a shell command, and whether it succeeded.
inline bool executeShell(const std::string& commande, std::string& sortie) {
    assureLeFaucheur();
    FILE* tube = ::popen(commande.c_str(), "r");
    if (!tube) return false;
    std::array<char, 4096> tampon{};
    while (const auto n = std::fread(tampon.data(), 1, tampon.size(), tube))
        sortie.append(tampon.data(), n);
    const int statut = ::pclose(tube);
    return WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
}

} // namespace AuralinTests
