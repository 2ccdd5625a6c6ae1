#pragma once
// What closing an AirPlay 2 session did to the speaker's volume.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace AuralinAirPlay {

class SessionVolumeFinal {
public:
    // Declaration order matters: hashing feeds the position.
    enum class Cas : std::uint8_t { nonTouche, laisse, remis, nonRemis };

    // The session never asked the speaker for a volume.
    static SessionVolumeFinal nonTouche() noexcept { return SessionVolumeFinal(Cas::nonTouche, 0, false); }
    // Left as it is, at the volume the speaker is believed to be at.
    static SessionVolumeFinal laisse(double decibels) noexcept {
        return SessionVolumeFinal(Cas::laisse, decibels, false);
    }
    // The original volume was given back and read back; `parSecours` when a fallback session did it.
    static SessionVolumeFinal remis(double decibels, bool parSecours) noexcept {
        return SessionVolumeFinal(Cas::remis, decibels, parSecours);
    }
    // The original volume should have been given back and was not.
    static SessionVolumeFinal nonRemis(double origineDecibels) noexcept {
        return SessionVolumeFinal(Cas::nonRemis, origineDecibels, false);
    }

    Cas cas() const noexcept { return cas_; }
    // The case's volume in dB (the original one for nonRemis); 0 for nonTouche.
    double decibels() const noexcept { return decibels_; }
    bool parSecours() const noexcept { return parSecours_; }

    // The speaker ends the session at the volume it had before it: given back, or never changed.
    bool rendu() const noexcept { return cas_ == Cas::remis || cas_ == Cas::nonTouche; }
    // The French text of the outcome, as the close logs it and the group's report carries it.
    std::string description() const;

    friend bool operator==(const SessionVolumeFinal&, const SessionVolumeFinal&) = default;
    std::size_t hache() const noexcept;

private:
    SessionVolumeFinal(Cas cas, double decibels, bool parSecours) noexcept
        : cas_(cas), decibels_(decibels), parSecours_(parSecours) {}

    Cas cas_;
    double decibels_;
    bool parSecours_;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::SessionVolumeFinal> {
    std::size_t operator()(const AuralinAirPlay::SessionVolumeFinal& v) const noexcept { return v.hache(); }
};
