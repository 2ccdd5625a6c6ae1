#pragma once
// What the audio converters share: a converter status as text for error details.

#include "plateforme/StatutAudio.hpp"

#include <string>

namespace AuralinAirPlay::AudioToolboxCommun {

// The status our own input callbacks answer when no input is pending: "wait" read as a big-endian number.
// It never leaves the library as an error: the caller takes it as a normal end of input.
inline constexpr StatutAudio statutAttente = statutQuatreCaracteres("wait");

// "'wait' (2002872692)" when the four bytes are printable characters, otherwise the signed decimal: "-50".
std::string texte(StatutAudio statut);

} // namespace AuralinAirPlay::AudioToolboxCommun
