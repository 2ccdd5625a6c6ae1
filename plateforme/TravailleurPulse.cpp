#include "plateforme/TravailleurPulse.hpp"

#include <asio/thread_pool.hpp>

namespace AuralinPlateforme {

asio::any_io_executor travailleurPulse() {
    // Never destroyed: joining it at exit could wait on a request to a server that no longer answers.
    static auto* const fil = new asio::thread_pool(1);
    return fil->get_executor();
}

} // namespace AuralinPlateforme
