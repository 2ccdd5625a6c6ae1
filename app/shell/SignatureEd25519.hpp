#pragma once
// The check that an update's feed and artifact come from whoever holds the signing key: an Ed25519
// signature (64 bytes) over the exact bytes, against the 32-byte raw public key built into the program.

#include <cstdint>
#include <span>

namespace Auralin {

// False for a key or a signature of the wrong size, as for a signature that does not match.
bool signatureEd25519Valide(std::span<const std::uint8_t> clePublique, std::span<const std::uint8_t> message,
                            std::span<const std::uint8_t> signature) noexcept;

} // namespace Auralin
