#include "app/EnEcoute/ActeurPrincipal.hpp"

#include <unistd.h>

namespace Auralin {

void surActeurPrincipal(const VoieRetour& principal, std::function<void()> travail) {
    // The main thread is the one whose thread id is the process id.
    if (::gettid() == ::getpid()) {
        travail();
        return;
    }
    principal.poste(std::move(travail));
}

} // namespace Auralin
