#pragma once
// A process that has run out of file descriptors, for as long as the object lives: the soft limit is lowered
// to just above the descriptors already open and every free number below it is taken, so that the next
// socket, pipe or file opened by this process fails with EMFILE. The limit and the numbers are given back
// when the object goes.
//
// Under UndefinedBehaviorSanitizer, the first check of an object's dynamic type at a given type opens a pipe
// (to learn whether the memory can be read) and, without a descriptor, reports the object as invalid: a test
// runs the code it looks at once with descriptors to spare, then short of them.

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace AuralinTests {

class DescripteursEpuises {
public:
    DescripteursEpuises() {
        if (::getrlimit(RLIMIT_NOFILE, &avant_) != 0) throw std::runtime_error("getrlimit");
        rlimit basse = avant_;
        basse.rlim_cur = static_cast<rlim_t>(plusHautOuvert() + 1);
        if (::setrlimit(RLIMIT_NOFILE, &basse) != 0) throw std::runtime_error("setrlimit");
        for (;;) {
            const int pris = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (pris < 0) break;
            pris_.push_back(pris);
        }
    }
    ~DescripteursEpuises() {
        for (const int pris : pris_)
            ::close(pris);
        ::setrlimit(RLIMIT_NOFILE, &avant_);
    }
    DescripteursEpuises(const DescripteursEpuises&) = delete;
    DescripteursEpuises& operator=(const DescripteursEpuises&) = delete;

    // The soft limit while the object lives.
    static long limite() {
        rlimit courante{};
        ::getrlimit(RLIMIT_NOFILE, &courante);
        return static_cast<long>(courante.rlim_cur);
    }

private:
    static int plusHautOuvert() {
        DIR* dossier = ::opendir("/proc/self/fd");
        if (dossier == nullptr) throw std::runtime_error("/proc/self/fd");
        const int propre = ::dirfd(dossier);
        int plusHaut = 2;
        while (const dirent* entree = ::readdir(dossier)) {
            const int numero = std::atoi(entree->d_name);
            if (numero != propre) plusHaut = std::max(plusHaut, numero);
        }
        ::closedir(dossier);
        return plusHaut;
    }

    rlimit avant_{};
    std::vector<int> pris_;
};

} // namespace AuralinTests
