#pragma once
// The speaker one AirPlay 2 session talks to.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace AuralinAirPlay {

struct DecouverteAppareil;

struct SessionCible {
    SessionCible(std::string nom, std::string hote, std::uint16_t port = 7000,
                 std::optional<double> volumeAnnonceDecibels = std::nullopt)
        : nom(std::move(nom)), hote(std::move(hote)), port(port),
          volumeAnnonceDecibels(volumeAnnonceDecibels) {}
    // The device's service name, its resolved address (its own port, never the default) and the volume its
    // device information announced.
    explicit SessionCible(const DecouverteAppareil& appareil);

    // Followed by `hote` in parentheses, it opens the session's log lines and names its event channel.
    std::string nom;
    // The host and port of the speaker's control service.
    std::string hote;
    std::uint16_t port = 7000;
    // The volume the speaker announced to discovery, in dB, when it announced one.
    std::optional<double> volumeAnnonceDecibels;

    // "nom (hote)": the label of everything the session logs.
    std::string etiquette() const { return nom + " (" + hote + ")"; }

    friend bool operator==(const SessionCible&, const SessionCible&) = default;
    std::size_t hache() const noexcept;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::SessionCible> {
    std::size_t operator()(const AuralinAirPlay::SessionCible& c) const noexcept { return c.hache(); }
};
