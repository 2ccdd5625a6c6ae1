// The bridge between the now-playing tracker and the state.

#include "app/Etat/Etat.hpp"

namespace Auralin {

void Etat::lanceEnEcoute() {}

void Etat::alignEnEcoute() {}

asio::awaitable<void> Etat::arreteEnEcoute() { co_return; }

} // namespace Auralin
