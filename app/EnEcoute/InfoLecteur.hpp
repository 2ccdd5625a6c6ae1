#pragma once
// What one player notification says, read from its dictionary of keys and values. Nothing in it is refused:
// a missing or odd value only leaves its field absent.

#include "app/EnEcoute/AppEnEcoute.hpp"
#include "app/EnEcoute/LectureEnEcoute.hpp"
#include "plateforme/ValeurDBus.hpp"

#include <optional>
#include <string>

namespace Auralin {

struct InfoLecteur {
    // Keys: "Player State" ("Playing", "Paused", "Stopped"), "Name", "Artist", "Album", "Track ID", and
    // "PersistentID" (a number). Values keep their D-Bus signature, which decides their kind. A missing
    // dictionary counts as an empty one.
    InfoLecteur(AppEnEcoute app, const AuralinPlateforme::DictionnaireDBus* infos);

    AppEnEcoute app;
    // The notification carried a known playback state.
    bool aParle = false;
    // `joue` for "Playing", `enPause` for "Paused", absent otherwise.
    std::optional<LectureEnEcoute> lecture;
    // Each absent unless a text of at least one character.
    std::optional<std::string> titre;
    std::optional<std::string> artiste;
    std::optional<std::string> album;
    // "Track ID" under the same rule, else "PersistentID" as 16 upper-case hexadecimal digits.
    std::optional<std::string> identifiant;
    // The dictionary's shape without its values: "key:kind" sorted, joined with ", ".
    std::string format;

    friend bool operator==(const InfoLecteur&, const InfoLecteur&) = default;
};

} // namespace Auralin
