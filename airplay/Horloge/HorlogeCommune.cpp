/*
 * Converts between instants, frame positions, 32-bit RTP timestamps and NTP times, all counted
 * from the one origin the constructor reads. An instant becomes a signed 64-bit position, and
 * adding the RTP origin modulo 2^32 gives its timestamp. The way back needs a nearby instant,
 * because a timestamp recurs about every 27 hours. Apart from the count of living clocks, which
 * has its own mutex, nothing changes after construction.
 */
#include "airplay/Horloge/HorlogeCommune.hpp"

#include "airplay/Commun/Journal.hpp"
#include "airplay/Horloge/DivisionEntiere.hpp"

#include <mutex>
#include <string>

namespace AuralinAirPlay {

using Auralin::Duree;
using Auralin::HorlogeContinue;
using Auralin::Instant;

namespace {

// Clocks alive in the process: two speakers on two clocks never play together, so a second one is worth
// a warning.
struct Vivantes {
    std::mutex verrou;
    int nombre = 0;
};
Vivantes& vivantes() {
    static Vivantes v;
    return v;
}

} // namespace

HorlogeCommune::HorlogeCommune(std::uint32_t latence, std::uint32_t rtpOrigine)
    : latence_(latence), rtpOrigine_(rtpOrigine) {
    // The monotonic origin is the midpoint of two readings that bracket the one wall-clock reading.
    const Instant t0 = HorlogeContinue::now();
    ntpOrigine_ = HorlogeNTP::systeme();
    const Instant t1 = HorlogeContinue::now();
    // The pairing is off by at most half the gap between the two readings.
    instantOrigine_ = t0 + (t1 - t0) / 2;

    int nombre = 0;
    {
        std::lock_guard garde(vivantes().verrou);
        nombre = ++vivantes().nombre;
    }
    // The count was copied out, so the log runs without the lock.
    if (nombre >= 2) {
        Journal::info("horloge", [&] {
            return "attention : " + std::to_string(nombre) +
                   " horloges communes vivantes en même temps ; des enceintes sur deux horloges ne jouent pas "
                   "ensemble. Créer l'horloge une fois par groupe et la passer à chaque session "
                   "(Horloge/LISEZMOI.md).";
        });
    }
}

HorlogeCommune::~HorlogeCommune() {
    std::lock_guard garde(vivantes().verrou);
    --vivantes().nombre;
}

std::int64_t HorlogeCommune::trames(Duree d) noexcept {
    const auto [secondes, nanos] = divisePlancher(d.count(), nanosParSeconde);
    // Taking whole seconds apart keeps nanos × 44100 below 4.41e13; multiplying the full duration
    // would overflow after about 58 hours. For -1 ns the parts are -1 s and 999,999,999 ns, giving
    // -44100 + 44099 = -1.
    return secondes * frequence + nanos * frequence / nanosParSeconde;
}

Duree HorlogeCommune::duree(std::int64_t trames) noexcept {
    const auto [secondes, reste] = divisePlancher(trames, frequence);
    // One frame gives 22676 ns, which trames() reads as 1; the truncated 22675 would read as 0.
    const std::int64_t nanos = (reste * nanosParSeconde + frequence - 1) / frequence;
    return Duree(secondes * nanosParSeconde + nanos);
}

std::int64_t HorlogeCommune::position(Instant a) const noexcept { return trames(a - instantOrigine_); }

std::int64_t HorlogeCommune::positionPres(std::uint32_t rtp, std::uint32_t base, Instant presDe) const noexcept {
    const std::int64_t reference = position(presDe);
    // Of every position carrying this timestamp, the one within -2^31 … 2^31 - 1 frames of the reference.
    const auto ecart = static_cast<std::int32_t>(rtp - base - static_cast<std::uint32_t>(reference));
    // With base 0, reference 2^32 + 4 and rtp 2, ecart is -2 and the position 2^32 + 2.
    return reference + ecart;
}

HorlogeNTP HorlogeCommune::ntpDeTrame(std::int64_t trame) const noexcept {
    const auto [secondes, reste] = divisePlancher(trame, frequence);
    const std::uint64_t decalage = (static_cast<std::uint64_t>(secondes) << 32) +
                                   (static_cast<std::uint64_t>(reste) << 32) / static_cast<std::uint64_t>(frequence);
    // Negative seconds wrap modulo 2^64 in the unsigned sum, so a frame before the origin gets an
    // earlier time.
    return HorlogeNTP(ntpOrigine_.brut + decalage);
}

std::uint32_t HorlogeCommune::rtpJoue(Instant a) const noexcept {
    return rtpOrigine_ + static_cast<std::uint32_t>(position(a));
}

std::uint32_t HorlogeCommune::rtpAEnvoyer(Instant a) const noexcept { return rtpJoue(a) + latence_; }

Instant HorlogeCommune::instant(std::uint32_t pourRTP, Instant presDe) const noexcept {
    return instantOrigine_ + duree(positionPres(pourRTP, rtpOrigine_, presDe));
}

Instant HorlogeCommune::instantEnvoi(std::uint32_t pourRTP, Instant presDe) const noexcept {
    // Moving the base by the latency finds the sending time: by default, timestamp 66150 is sent
    // at the origin and plays 1.5 s later.
    return instantOrigine_ + duree(positionPres(pourRTP, rtpOrigine_ + latence_, presDe));
}

HorlogeNTP HorlogeCommune::ntp(std::uint32_t pourRTP, Instant presDe) const noexcept {
    return ntpDeTrame(positionPres(pourRTP, rtpOrigine_, presDe));
}

HorlogeNTP HorlogeCommune::ntp(Instant a) const noexcept { return ntpOrigine_.decalee(a - instantOrigine_); }

HorlogeNTP HorlogeCommune::maintenant() const noexcept { return ntp(HorlogeContinue::now()); }

HorlogePaquetSynchro HorlogeCommune::synchro(bool premier, Instant a) const noexcept {
    // Position is read once so that all three times describe the same frame.
    const std::int64_t trame = position(a);
    const std::uint32_t joue = rtpOrigine_ + static_cast<std::uint32_t>(trame);
    return {premier, joue, ntpDeTrame(trame), joue + latence_};
}

} // namespace AuralinAirPlay
