#pragma once
// Reading a small file named by another program (a player's artwork address), without ever blocking on a
// FIFO or a device and without following a symbolic link in the last component.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace AuralinPlateforme {

// The whole content of `chemin` when it is a regular file of at most `tailleMaximale` bytes; none otherwise
// (missing, not a regular file, a symbolic link, too large, unreadable).
std::optional<std::vector<std::uint8_t>> litFichierRegulier(const std::filesystem::path& chemin,
                                                            std::size_t tailleMaximale);

} // namespace AuralinPlateforme
