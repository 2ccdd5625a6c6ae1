#pragma once
// The tint of the panel from an image: the mean colour of its most vivid pixels, read from a 16 × 16
// reduction of the image. An image without vivid colour gives its plain mean; an image whose pixels are all
// mostly transparent gives none.

#include "app/Panneau/Couleur.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace Auralin {

inline constexpr int cotePixelsTeinte = 16;

// `pixels`: the reduction, row after row, 4 bytes per pixel in the order R, G, B, A, premultiplied alpha.
std::optional<Couleur> moyenneVive(std::span<const std::uint8_t, cotePixelsTeinte * cotePixelsTeinte * 4> pixels);

} // namespace Auralin
