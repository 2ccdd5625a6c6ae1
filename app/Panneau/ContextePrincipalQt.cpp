#include "app/Panneau/ContextePrincipalQt.hpp"

namespace Auralin {

ContextePrincipalQt::ContextePrincipalQt() : fil_([this] { auxiliaire_.run(); }) {}

ContextePrincipalQt::~ContextePrincipalQt() {
    // First no more completions from the helper thread, then the queued work dropped on this thread; the
    // waits still pending in the helper context go with it, last, also on this thread.
    auxiliaire_.stop();
    fil_.join();
    relais_->ferme();
}

} // namespace Auralin
