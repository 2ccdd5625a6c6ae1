#pragma once
// What closing a session did to the speaker's volume.

#include "fondation/Hachage.hpp"

#include <cstdint>
#include <string>

namespace AuralinAirPlay {

class RaopVolumeFinal {
public:
    enum class Cas : std::uint8_t { nonTouche, laisse, remis, nonRemis };

    // No volume was ever asked of the session.
    static RaopVolumeFinal nonTouche() noexcept { return RaopVolumeFinal(Cas::nonTouche, 0, false); }
    // Left at the session's last volume, or at one somebody else set meanwhile.
    static RaopVolumeFinal laisse(double decibels) noexcept { return RaopVolumeFinal(Cas::laisse, decibels, false); }
    // Given back to the origin level; `confirme` when a read-back showed it on the speaker.
    static RaopVolumeFinal remis(double decibels, bool confirme) noexcept {
        return RaopVolumeFinal(Cas::remis, decibels, confirme);
    }
    // Giving it back failed; the origin level that was not restored.
    static RaopVolumeFinal nonRemis(double origineDecibels) noexcept {
        return RaopVolumeFinal(Cas::nonRemis, origineDecibels, false);
    }

    Cas cas() const noexcept { return cas_; }
    // The level of every case but `nonTouche`.
    double decibels() const noexcept { return decibels_; }
    bool confirme() const noexcept { return confirme_; }

    // "volume remis à -20.0 dB, relu sur l'enceinte", the level with one decimal and a point.
    std::string description() const;
    // The speaker is back at its origin volume, or never left it.
    bool rendu() const noexcept { return cas_ == Cas::nonTouche || cas_ == Cas::remis; }

    friend bool operator==(const RaopVolumeFinal&, const RaopVolumeFinal&) = default;

private:
    RaopVolumeFinal(Cas cas, double decibels, bool confirme) noexcept
        : cas_(cas), decibels_(decibels), confirme_(confirme) {}

    Cas cas_;
    double decibels_;
    bool confirme_;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::RaopVolumeFinal> {
    std::size_t operator()(const AuralinAirPlay::RaopVolumeFinal& v) const noexcept {
        return Auralin::Hacheur().ajoute(static_cast<int>(v.cas())).ajoute(v.decibels()).ajoute(v.confirme()).valeur();
    }
};
