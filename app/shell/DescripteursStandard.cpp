#include "app/shell/DescripteursStandard.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace Auralin {

void combleDescripteursStandard() noexcept {
    for (int descripteur = STDIN_FILENO; descripteur <= STDERR_FILENO; ++descripteur) {
        if (::fcntl(descripteur, F_GETFD) >= 0 || errno != EBADF) continue;
        // Opened on the lowest free descriptor: this one, those below it being open by now.
        ::open("/dev/null", O_RDWR);
    }
}

} // namespace Auralin
