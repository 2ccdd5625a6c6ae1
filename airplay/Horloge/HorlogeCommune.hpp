#pragma once
// The one time base of a group: the continuous clock, the RTP timestamps of the audio (44100 frames a
// second, 32 bits, wrapping) and NTP wall time, tied together at one origin. Everything after the origin
// is integer arithmetic, so every session of the group names the same frame at the same moment.
//
// Immutable after creation and shared by the pump, the sessions, the sync senders and the timing server
// without locks. Instant arguments default to now, read at each call.

#include "airplay/Horloge/HorlogeNTP.hpp"
#include "airplay/Horloge/HorlogePaquetSynchro.hpp"

#include "fondation/HorlogeContinue.hpp"

#include <cstdint>

namespace AuralinAirPlay {

class HorlogeCommune {
public:
    static constexpr std::int64_t frequence = 44100;
    // 1.5 s between the frame being played and the frame being sent.
    static constexpr std::uint32_t latenceParDefaut = 66150;

    explicit HorlogeCommune(std::uint32_t latence = latenceParDefaut, std::uint32_t rtpOrigine = 0);
    ~HorlogeCommune();
    HorlogeCommune(const HorlogeCommune&) = delete;
    HorlogeCommune& operator=(const HorlogeCommune&) = delete;

    std::uint32_t latence() const noexcept { return latence_; }
    std::uint32_t rtpOrigine() const noexcept { return rtpOrigine_; }
    Auralin::Instant instantOrigine() const noexcept { return instantOrigine_; }
    HorlogeNTP ntpOrigine() const noexcept { return ntpOrigine_; }

    std::uint32_t rtpJoue(Auralin::Instant a = Auralin::HorlogeContinue::now()) const noexcept;
    std::uint32_t rtpAEnvoyer(Auralin::Instant a = Auralin::HorlogeContinue::now()) const noexcept;

    // The instant a timestamp plays (or must be sent), taking of all its wraps the one nearest `presDe`.
    Auralin::Instant instant(std::uint32_t pourRTP,
                             Auralin::Instant presDe = Auralin::HorlogeContinue::now()) const noexcept;
    Auralin::Instant instantEnvoi(std::uint32_t pourRTP,
                                  Auralin::Instant presDe = Auralin::HorlogeContinue::now()) const noexcept;

    // NTP time at which a timestamp plays, exact to the frame.
    HorlogeNTP ntp(std::uint32_t pourRTP, Auralin::Instant presDe = Auralin::HorlogeContinue::now()) const noexcept;
    // NTP time of an instant, exact to the nanosecond.
    HorlogeNTP ntp(Auralin::Instant a) const noexcept;
    HorlogeNTP maintenant() const noexcept;

    // The timestamp played at `a` and the NTP time of that very frame's start.
    HorlogePaquetSynchro synchro(bool premier, Auralin::Instant a = Auralin::HorlogeContinue::now()) const noexcept;

    // Frames in a duration, rounded down; and the shortest duration holding that many frames, rounded up
    // to the nanosecond, so that trames(duree(f)) == f for every f.
    static std::int64_t trames(Auralin::Duree d) noexcept;
    static Auralin::Duree duree(std::int64_t trames) noexcept;

private:
    std::int64_t position(Auralin::Instant a) const noexcept;
    std::int64_t positionPres(std::uint32_t rtp, std::uint32_t base, Auralin::Instant presDe) const noexcept;
    HorlogeNTP ntpDeTrame(std::int64_t trame) const noexcept;

    std::uint32_t latence_;
    std::uint32_t rtpOrigine_;
    Auralin::Instant instantOrigine_;
    HorlogeNTP ntpOrigine_;
};

} // namespace AuralinAirPlay
