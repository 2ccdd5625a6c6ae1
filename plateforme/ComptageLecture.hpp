#pragma once
// What a recording hands its reader, and what it misses. Each run the sound server's queue gives goes on as it
// is, whole frames only; a run without data (a hole) is counted as skipped. The stream's read index, as the
// client library gives it with each timing update, is the server's count of the bytes it sent or went past,
// less what still waits on this side: once every run taken here is counted, the two agree, so an index ahead
// of the count is frames the server dropped without sending them (pipewire-pulse does when a stalled reader
// lets its buffer fill), counted as skipped too. On the platform's audio thread: no lock, no allocation.

#include "plateforme/PriseSon.hpp"

#include <cstddef>
#include <cstdint>

namespace AuralinPlateforme {

class ComptageLecture {
public:
    explicit ComptageLecture(std::size_t octetsParImage = 8) noexcept : octetsParImage_(octetsParImage) {}

    // One run of `octets` bytes taken from the queue, `donnees` null for a hole. Without a reader the run is
    // only counted.
    void prends(const void* donnees, std::size_t octets, LecteurPrise* lecteur) noexcept;
    // The read index of a timing update: the bytes it is ahead of the count are skipped; the count then starts
    // again from it, so that a skip is counted once.
    void recale(std::int64_t indexLecture, LecteurPrise* lecteur) noexcept;

private:
    std::size_t octetsParImage_;
    std::int64_t octetsPris_ = 0;
};

} // namespace AuralinPlateforme
