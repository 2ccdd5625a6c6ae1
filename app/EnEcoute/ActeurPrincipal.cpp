#include "app/EnEcoute/ActeurPrincipal.hpp"

#include <asio/post.hpp>

#include <unistd.h>

namespace Auralin {

void surActeurPrincipal(const asio::any_io_executor& principal, std::function<void()> travail) {
    // The main thread is the one whose thread id is the process id.
    if (::gettid() == ::getpid()) {
        travail();
        return;
    }
    asio::post(principal, std::move(travail));
}

} // namespace Auralin
