#pragma once
// A speaker as discovery finds it: devices that announce the same group id ("tsid") are driven together
// as one speaker, any other device is a speaker of its own. The member order matters: the group engine
// makes one output per device in that order and the first one leads.

#include "airplay/Contrat/Enceinte.hpp"
#include "airplay/Decouverte/DecouverteAppareil.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace AuralinAirPlay {

struct DecouverteEnceinte {
    Enceinte enceinte;
    // Never empty; the leader first.
    std::vector<DecouverteAppareil> appareils;
    // Always for a single device; for a group, when the leader announces itself as the sync leader.
    bool chefDesigne = true;

    const IdentifiantEnceinte& id() const noexcept { return enceinte.id; }
    const DecouverteAppareil& chef() const { return appareils.front(); }
    std::uint64_t features() const { return chef().features(); }
    DecouverteFormats formats() const { return chef().formats(); }
    bool horlogePTP() const { return chef().horlogePTP(); }
    // The first member's announced volume, in member order.
    std::optional<double> volumeInitialDecibels() const;

    // The speakers the devices make, in the order of their names as a file manager sorts them (ties by id).
    static std::vector<DecouverteEnceinte> regroupe(const std::vector<DecouverteAppareil>& appareils);

    friend bool operator==(const DecouverteEnceinte&, const DecouverteEnceinte&) = default;
    std::size_t hache() const noexcept;

private:
    static DecouverteEnceinte construit(std::vector<DecouverteAppareil> appareils,
                                        const std::optional<std::string>& tsid);
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::DecouverteEnceinte> {
    std::size_t operator()(const AuralinAirPlay::DecouverteEnceinte& enceinte) const noexcept {
        return enceinte.hache();
    }
};
