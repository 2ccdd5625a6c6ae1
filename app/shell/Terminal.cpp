#include "app/shell/Terminal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace Auralin {

namespace {

// Set once before any other thread exists.
std::atomic<int> copieTerminal{-1};

void ecrisTout(int descripteur, std::string_view texte) noexcept {
    while (!texte.empty()) {
        const ssize_t ecrits = ::write(descripteur, texte.data(), texte.size());
        if (ecrits < 0 && errno == EINTR) continue;
        if (ecrits <= 0) return;
        texte.remove_prefix(static_cast<std::size_t>(ecrits));
    }
}

// Two descriptors of one file (the terminal's device, sdk.log, a pipe): a line written on both would be read
// twice.
bool memeFichier(int un, int autre) noexcept {
    struct stat etatUn {};
    struct stat etatAutre {};
    return ::fstat(un, &etatUn) == 0 && ::fstat(autre, &etatAutre) == 0 &&
           etatUn.st_dev == etatAutre.st_dev && etatUn.st_ino == etatAutre.st_ino;
}

} // namespace

void retiensTerminal() noexcept {
    if (copieTerminal.load() < 0)
        copieTerminal.store(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

void disAuTerminal(std::string_view ligne) noexcept {
    try {
        // One write per descriptor: sdk.log's other writers (the library) write whole lines too.
        const std::string texte = std::string(ligne) + '\n';
        const int copie = copieTerminal.load();
        if (copie >= 0) ecrisTout(copie, texte);
        if (copie < 0 || !memeFichier(copie, STDERR_FILENO)) ecrisTout(STDERR_FILENO, texte);
    } catch (...) {
        // Without memory for the line, it is lost.
    }
}

void rendsTerminal() noexcept {
    if (const int copie = copieTerminal.load(); copie >= 0) ::dup2(copie, STDERR_FILENO);
}

} // namespace Auralin
