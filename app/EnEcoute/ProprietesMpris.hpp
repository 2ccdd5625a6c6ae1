#pragma once
// The properties of a player's org.mpris.MediaPlayer2.Player interface, read as the now-playing package
// needs them. Values of another type than MPRIS gives count as absent.
//
// The track's texts are where a player's data enters the state, the panel and the log: each is bounded here,
// so that a player sending a title of a megabyte ten times a second holds neither the main thread nor memory.

#include "plateforme/ValeurDBus.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Auralin {

// Where every player keeps its MPRIS object and the interface of its playback.
namespace Mpris {
inline constexpr const char* chemin = "/org/mpris/MediaPlayer2";
inline constexpr const char* interfaceLecteur = "org.mpris.MediaPlayer2.Player";
} // namespace Mpris

class ProprietesMpris {
public:
    // A track's text longer than this many bytes of UTF-8 is cut before a character and ended with "…". The
    // longest real titles (a symphony with its movements, a podcast episode) stay far below: bytes rather
    // than characters, since a single character may carry any number of combining marks.
    static constexpr std::size_t tailleTexteMax = 4096;

    // A text that the player sent longer: its metadata key ("xesam:title"…) and its size in bytes.
    struct TexteCoupe {
        std::string cle;
        std::size_t taille = 0;
        friend bool operator==(const TexteCoupe&, const TexteCoupe&) = default;
    };

    explicit ProprietesMpris(const AuralinPlateforme::DictionnaireDBus& proprietes) : proprietes_(proprietes) {}

    // PlaybackStatus: "Playing", "Paused", "Stopped" or whatever else the player says.
    std::optional<std::string> etat() const;
    // xesam:title, xesam:album, and xesam:artist joined with ", " (players that give one text are read too).
    // These and the two below are bounded to `tailleTexteMax`.
    std::optional<std::string> titre() const;
    std::optional<std::string> artiste() const;
    std::optional<std::string> album() const;
    // mpris:trackid, absent for MPRIS's "no track" path.
    std::optional<std::string> identifiant() const;
    // mpris:artUrl.
    std::optional<std::string> adressePochette() const;
    // The track's texts that the bound cut, in the order above.
    std::vector<TexteCoupe> textesCoupes() const;
    // A Boolean property (CanControl, CanPause…); absent when the player does not give it.
    std::optional<bool> capacite(const char* nom) const;

    // The same facts under the keys of a player notification ("Player State", "Name", "Artist", "Album",
    // "Track ID"), each present only when the player gave it.
    AuralinPlateforme::DictionnaireDBus commeNotification() const;

private:
    const AuralinPlateforme::ValeurDBus* metadonnee(const char* cle) const;
    // A track's text as the player sent it, before the bound.
    std::optional<std::string> texteEntier(const char* cle) const;
    std::optional<std::string> texteBorne(const char* cle) const;

    const AuralinPlateforme::DictionnaireDBus& proprietes_;
};

} // namespace Auralin
