#pragma once
// The terminal the program was started from, for the few lines meant for the person who started it (why a
// launch or a stuck stop ended). Standard error stops being that terminal once the launch points it at
// sdk.log (JournalSDK), so a copy of it is kept before: a line said here reaches the terminal, and sdk.log
// too while standard error goes there, beside the library's records of the same moments.
//
// Writes go straight to the descriptors, in writes of their own, taking no lock: the stop's guard says its
// line while the main thread may be held anywhere, even inside the C library's stream locks.

#include <string_view>

namespace Auralin {

// Keeps a copy of standard error as it is now (closed on exec). Once, in `main`, before standard error is
// redirected and before any other thread exists.
void retiensTerminal() noexcept;

// Writes `ligne` and a line feed on the kept terminal, and on standard error when it is no longer the same
// file. Without a kept terminal (none was kept, or the copy failed), on standard error alone.
void disAuTerminal(std::string_view ligne) noexcept;

// Points standard error back at the kept terminal: a program that takes this one's place (an installed
// update) starts with the terminal its user started, not with our sdk.log.
void rendsTerminal() noexcept;

} // namespace Auralin
