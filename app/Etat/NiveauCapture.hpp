#pragma once
// Reading a running capture's level: whether it delivers only zeros (silence counts towards releasing the
// rooms) or real sound (which may turn the last rooms back on when the app says nothing of its playback).

#include "app/CaptureApp/CompteursCapture.hpp"
#include "app/Etat/EtatCapture.hpp"

#include <optional>

namespace Auralin {

// A level at or below this carries nothing but zeros (the meter reads −200 for exact zeros).
inline constexpr double seuilSilenceDBFS = -150.0;

// An active capture (`compteurs` of the running one) that has let at least one second of frames through, at
// a level at or below the threshold. A capture that has just started is never taken for a mute one, nor is a
// level that is not a number.
bool captureMuette(const EtatCapture& capture, const std::optional<CompteursCapture>& compteurs) noexcept;

// A level strictly above the threshold; one that is not a number is no sound.
bool sonNonNul(const CompteursCapture& compteurs) noexcept;

} // namespace Auralin
