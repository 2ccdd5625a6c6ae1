#pragma once
// The properties of a player's org.mpris.MediaPlayer2.Player interface, read as the now-playing package
// needs them. Values of another type than MPRIS gives count as absent.

#include "plateforme/ValeurDBus.hpp"

#include <optional>
#include <string>

namespace Auralin {

// Where every player keeps its MPRIS object and the interface of its playback.
namespace Mpris {
inline constexpr const char* chemin = "/org/mpris/MediaPlayer2";
inline constexpr const char* interfaceLecteur = "org.mpris.MediaPlayer2.Player";
} // namespace Mpris

class ProprietesMpris {
public:
    explicit ProprietesMpris(const AuralinPlateforme::DictionnaireDBus& proprietes) : proprietes_(proprietes) {}

    // PlaybackStatus: "Playing", "Paused", "Stopped" or whatever else the player says.
    std::optional<std::string> etat() const;
    // xesam:title, xesam:album, and xesam:artist joined with ", " (players that give one text are read too).
    std::optional<std::string> titre() const;
    std::optional<std::string> artiste() const;
    std::optional<std::string> album() const;
    // mpris:trackid, absent for MPRIS's "no track" path.
    std::optional<std::string> identifiant() const;
    // mpris:artUrl.
    std::optional<std::string> adressePochette() const;
    // A Boolean property (CanControl, CanPause…); absent when the player does not give it.
    std::optional<bool> capacite(const char* nom) const;

    // The same facts under the keys of a player notification ("Player State", "Name", "Artist", "Album",
    // "Track ID"), each present only when the player gave it.
    AuralinPlateforme::DictionnaireDBus commeNotification() const;

private:
    const AuralinPlateforme::ValeurDBus* metadonnee(const char* cle) const;
    std::optional<std::string> texteDeMetadonnee(const char* cle) const;

    const AuralinPlateforme::DictionnaireDBus& proprietes_;
};

} // namespace Auralin
