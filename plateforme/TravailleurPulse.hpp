#pragma once
// The one thread of our own on which the blocking libpulse requests run: never the application's main
// executor, never a library strand, never the loop thread of a connection (whose callbacks must only hand
// work on, here). Work runs one piece at a time, in the order posted.

#include <asio/any_io_executor.hpp>

namespace AuralinPlateforme {

asio::any_io_executor travailleurPulse();

} // namespace AuralinPlateforme
