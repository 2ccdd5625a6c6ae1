#pragma once
// Every allocation of the process, ours and the libraries' (libavcodec allocates through posix_memalign),
// counted by taking the C library's allocator in place of its own entry points. Included by one file of a
// benchmark program only: it defines the allocator's entry points.

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace {
std::atomic<std::int64_t> allocations{0};
void compte() noexcept { allocations.fetch_add(1, std::memory_order_relaxed); }
} // namespace

extern "C" {
void* __libc_malloc(std::size_t taille) noexcept;
void* __libc_calloc(std::size_t nombre, std::size_t taille) noexcept;
void* __libc_realloc(void* memoire, std::size_t taille) noexcept;
void* __libc_memalign(std::size_t alignement, std::size_t taille) noexcept;

void* malloc(std::size_t taille) noexcept {
    compte();
    return __libc_malloc(taille);
}
void* calloc(std::size_t nombre, std::size_t taille) noexcept {
    compte();
    return __libc_calloc(nombre, taille);
}
void* realloc(void* memoire, std::size_t taille) noexcept {
    compte();
    return __libc_realloc(memoire, taille);
}
void* memalign(std::size_t alignement, std::size_t taille) noexcept {
    compte();
    return __libc_memalign(alignement, taille);
}
void* aligned_alloc(std::size_t alignement, std::size_t taille) noexcept {
    compte();
    return __libc_memalign(alignement, taille);
}
int posix_memalign(void** resultat, std::size_t alignement, std::size_t taille) noexcept {
    compte();
    void* memoire = __libc_memalign(alignement, taille);
    if (memoire == nullptr) return ENOMEM;
    *resultat = memoire;
    return 0;
}
}
