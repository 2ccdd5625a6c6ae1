/*
 * Loops over the kernel's random source until a buffer is full, and builds the 64-bit value on
 * that same loop.
 */
#include "fondation/Aleatoire.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <sys/random.h>
#include <system_error>

namespace Auralin {

void remplisAleatoire(std::span<std::uint8_t> octets) {
    std::size_t lus = 0;
    // An empty span makes no system call.
    while (lus < octets.size()) {
        // May give fewer bytes than asked: after 100 of 300, the next call asks for 200 at offset
        // 100.
        const auto n = ::getrandom(octets.data() + lus, octets.size() - lus, 0);
        if (n > 0)
            lus += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "getrandom");
    }
}

std::uint64_t aleatoire64() {
    std::array<std::uint8_t, sizeof(std::uint64_t)> octets{};
    remplisAleatoire(octets);
    std::uint64_t valeur = 0;
    std::memcpy(&valeur, octets.data(), sizeof valeur);
    return valeur;
}

} // namespace Auralin
