#pragma once
// Reaching the main executor from a callback that may come on any thread.

#include "fondation/VoieRetour.hpp"

#include <functional>

namespace Auralin {

// Runs `travail` as main-executor code: at once, before returning, when the caller is on the main thread
// (where the program's main executor runs); otherwise posted to `principal`, where it runs after the work
// already queued there (never, once the main executor is torn down), and this returns at once.
void surActeurPrincipal(const VoieRetour& principal, std::function<void()> travail);

} // namespace Auralin
