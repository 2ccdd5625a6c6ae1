#pragma once
// A capture of some programs' sound (`programmeDe`), as the capture needs it of the platform: a sink of our own
// that the programs' streams are moved onto (silent locally while captured), and the recording of what that
// sink plays.
// Every operation but the reading blocks; each gives 0 or a non-zero status (libpulse's error number, or
// errno for the restore file). Called from a thread of our own, one operation at a time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace AuralinPlateforme {

// Receives the recorded samples: interleaved frames of the format, whole frames only, on the platform's audio
// thread. Must not lock, allocate or block.
class LecteurPrise {
public:
    virtual void recois(const void* donnees, std::size_t octets) noexcept = 0;
    // Frames the recording skipped: the sound server did not deliver them. Told as soon as the recording knows:
    // a hole in its place among the runs, frames the server dropped at its next timing update (within 2 s).
    virtual void saute(std::size_t images) noexcept = 0;

protected:
    ~LecteurPrise() = default;
};

struct FormatPrise {
    bool lineaire = false;
    bool flottant = false;
    std::uint32_t bits = 0;
    std::uint32_t canaux = 0;
    double frequence = 0;
    bool entrelace = true;
};

class PriseSon {
public:
    virtual ~PriseSon() = default;

    // Told of each stream of another program that came onto the sink while the programs are captured (the
    // server's memory of moves makes every stream of the app's kind there, or someone moved it) and that was
    // sent back to the computer's output: who plays it (its executable, else its application id; empty when
    // it says neither). On the platform's thread: it must not block. Set before `cree`.
    using SurRenvoi = std::function<void(const std::string& qui)>;
    virtual void quandRenvoi(SurRenvoi surRenvoi) = 0;
    // Makes the sink for these programs, after putting back the streams of the sinks that a crashed run left.
    virtual std::int32_t cree(const std::vector<std::uint32_t>& programmes) = 0;
    // The sink's sample format.
    virtual std::int32_t litFormat(FormatPrise& format) = 0;
    // Opens the recording of the sink (not yet delivering) and gives the format it delivers.
    virtual std::int32_t ouvreLecture(FormatPrise& format) = 0;
    // Delivers every recorded run to `lecteur` from now on; `lecteur` must outlive `detruis`.
    virtual std::int32_t demarre(LecteurPrise& lecteur) = 0;
    // Moves the programs' streams onto the sink (and every stream they open later), once their way back is
    // saved.
    virtual std::int32_t saisis() = 0;
    // Captures these programs instead: the others' streams go back, the new ones' come. `tenus`: the programs
    // now captured that still exist (empty when that cannot be read).
    virtual std::int32_t cible(const std::vector<std::uint32_t>& programmes, std::vector<std::uint32_t>& tenus) = 0;
    // Stops the reading (no `recois` after it returns), puts every stream back, removes the sink. Idempotent.
    virtual void detruis() noexcept = 0;
};

} // namespace AuralinPlateforme
