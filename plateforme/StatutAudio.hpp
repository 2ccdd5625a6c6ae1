#pragma once
// The outcome of a call into the audio converter layer: 0 for success, otherwise a code that names the cause.
// Codes of our own are four printable characters read as a big-endian number, so that a log shows them as
// text; codes passed on from libavcodec are its own negative error numbers.

#include <cstdint>
#include <optional>
#include <string>

namespace AuralinPlateforme {

using StatutAudio = std::int32_t;

consteval StatutAudio statutQuatreCaracteres(const char (&code)[5]) {
    return static_cast<StatutAudio>(static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
                                    static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
                                    static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
                                    static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])));
}

namespace Statut {
inline constexpr StatutAudio succes = 0;
// The formats asked for are outside what the layer converts.
inline constexpr StatutAudio formatRefuse = statutQuatreCaracteres("fmt?");
// A parameter (cookie, frame size) was refused.
inline constexpr StatutAudio parametreRefuse = statutQuatreCaracteres("prm?");
// The caller's output buffer cannot hold what was produced.
inline constexpr StatutAudio sortieTropPetite = statutQuatreCaracteres("sor?");
// The codec library has no codec for the format, or memory ran out while creating one.
inline constexpr StatutAudio codecIndisponible = statutQuatreCaracteres("cod?");
// The resampling library refused a call (it reports causes as text only).
inline constexpr StatutAudio reechantillonnageRefuse = statutQuatreCaracteres("rsp?");
} // namespace Statut

// libavcodec's sentence for one of its negative error numbers ("Invalid data found when processing
// input"), or none for any other status.
std::optional<std::string> explicationStatut(StatutAudio statut);

} // namespace AuralinPlateforme
