#pragma once
// The one hand-over between the capture's real-time thread and the group engine: a lock-free ring of
// interleaved float frames with one writer and one reader.
//
// The writer never waits, never allocates, never calls the system and never touches a reference count: what
// does not fit is refused and counted as lost. Counts are frames ("images"), never samples, and only grow
// between two `prepare`; a frame's place in the storage is its count modulo the capacity.
//
// Who calls what: the capture thread `ecrit`, from one thread at a time, whenever it likes (also while the
// ring is closed or being prepared); the engine's pump task, the only reader, `lis`, `saute` and
// `disponibles`; the engine's executor `prepare` (only while no reader runs), `jetteTout` and `ferme`.

#include <atomic>
#include <cstdint>
#include <memory>

namespace AuralinAirPlay {

class GroupeTamponTempsReel {
public:
    // The capacity in frames, whatever the channel count.
    static constexpr std::int64_t capaciteImages = 192000;
    static constexpr std::int64_t canauxMax = 2;

    // Closed until the first `prepare`: every write is refused.
    GroupeTamponTempsReel();
    GroupeTamponTempsReel(const GroupeTamponTempsReel&) = delete;
    GroupeTamponTempsReel& operator=(const GroupeTamponTempsReel&) = delete;

    // Writer. Stores what fits of `images` frames of the current channel count and gives how many it took:
    // all of them in discard mode (storing none), 0 when closed or full. Frames refused for lack of room
    // are counted lost; a write to a closed ring counts nothing.
    std::int64_t ecrit(const float* source, std::int64_t images) noexcept;

    // Reader. Copies up to `images` waiting frames, oldest first, and gives how many.
    std::int64_t lis(float* destination, std::int64_t images) noexcept;
    // Reader. Consumes up to `images` waiting frames without copying them.
    void saute(std::int64_t images) noexcept;

    // Frames stored and not consumed yet.
    std::int64_t disponibles() const noexcept;
    std::int64_t imagesEcrites() const noexcept;
    std::int64_t imagesPerdues() const noexcept;
    // The frames the last write stored (0 since `prepare` until one did): the capture's run, which tells the
    // reader how long the ring may go without input between two runs.
    std::int64_t derniereEcriture() const noexcept;

    // Discard mode: writes are taken and thrown away. A write in progress finishes under the old setting.
    void jetteTout(bool actif) noexcept;
    // Later writes are refused until the next `prepare`; what is stored stays readable.
    void ferme() noexcept;
    // Opens the ring, emptied, for frames of `canaux` channels (1 or 2, else etatInvalide and nothing
    // changes), discard mode off. Waits for a write in progress to leave first: a plain thread sleep of
    // 200 µs between looks, which nothing cuts short, so that the counters are never reset under a writer.
    void prepare(std::int64_t canaux);

private:
    std::unique_ptr<float[]> stockage_;
    // The two indices sit on their own cache lines: one is written by the writer, the other by the reader.
    alignas(64) std::atomic<std::int64_t> ecrites_{0};
    alignas(64) std::atomic<std::int64_t> lues_{0};
    alignas(64) std::atomic<std::int64_t> canaux_{2};
    std::atomic<bool> ouvert_{false};
    std::atomic<bool> jette_{false};
    std::atomic<bool> occupe_{false};
    std::atomic<std::int64_t> perdues_{0};
    std::atomic<std::int64_t> derniereEcriture_{0};
};

} // namespace AuralinAirPlay
