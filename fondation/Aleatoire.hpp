#pragma once
// Random bytes from the system's generator (getrandom), for identifiers a peer must not guess or see repeat.

#include <cstdint>
#include <span>

namespace Auralin {

// Fills every byte; throws std::system_error when the system gives none.
void remplisAleatoire(std::span<std::uint8_t> octets);
std::uint64_t aleatoire64();

} // namespace Auralin
