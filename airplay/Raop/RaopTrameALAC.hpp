#pragma once
// 16-bit stereo PCM (352 frames, big-endian) wrapped into an uncompressed ALAC frame: a channel-pair
// element whose escape bit says the samples follow as they are, then the end element.

#include "airplay/Commun/Octets.hpp"

#include <cstddef>
#include <optional>
#include <span>

namespace AuralinAirPlay::RaopTrameALAC {

inline constexpr std::size_t tailleEntree = 1408;
inline constexpr std::size_t taille = 1412;

// Writes the frame into the first `taille` bytes of `trame`, in one pass; false, writing nothing, unless
// the input is exactly `tailleEntree` bytes and `trame` has room. Allocates nothing: the audio path's form.
bool nonCompressee(OctetsVue pcm, std::span<std::uint8_t> trame) noexcept;
// The frame in a new buffer; none for an input of another size.
std::optional<Octets> nonCompressee(OctetsVue pcm);

} // namespace AuralinAirPlay::RaopTrameALAC
