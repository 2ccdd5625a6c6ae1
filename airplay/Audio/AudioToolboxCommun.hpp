#pragma once
// What the audio converters share: a converter status as text for error details.

#include "plateforme/StatutAudio.hpp"

#include <string>

namespace AuralinAirPlay::AudioToolboxCommun {

// The status our own input callbacks answer when no input is pending: "wait" read as a big-endian number.
// It never leaves the library as an error: the caller takes it as a normal end of input.
inline constexpr AuralinPlateforme::StatutAudio statutAttente =
    AuralinPlateforme::statutQuatreCaracteres("wait");

// "'wait' (2002872692)" when the four bytes are printable characters, otherwise the signed decimal, followed
// by the codec library's sentence for its own error numbers: "-22 (Invalid argument)", "2137088611".
std::string texte(AuralinPlateforme::StatutAudio statut);

} // namespace AuralinAirPlay::AudioToolboxCommun
