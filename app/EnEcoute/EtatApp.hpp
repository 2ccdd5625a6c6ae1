#pragma once
// What the tracker knows of one player. A record is replaced whole, by the default one, when its app opens or
// closes: consent, track, start number and failed artwork are then forgotten.

#include "app/EnEcoute/AppEnEcoute.hpp"
#include "app/EnEcoute/LectureEnEcoute.hpp"
#include "app/EnEcoute/MorceauEnEcoute.hpp"
#include "app/EnEcoute/PilotageEnEcoute.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace Auralin {

struct EtatApp {
    // The running instance whose answers are accepted; absent while the app is closed.
    std::optional<std::int32_t> pid;
    // The player has told a known playback state, by notification or by a read.
    bool aParle = false;
    // The state it told; absent when stopped or not told.
    std::optional<LectureEnEcoute> lecture;
    std::optional<MorceauEnEcoute> morceau;
    // The key of `morceau`: the player's track id, else title, artist and album joined.
    std::optional<std::string> cleMorceau;
    PilotageEnEcoute pilotage = PilotageEnEcoute::aDemander;
    // The player followed by its sound alone has been heard since its record was made.
    bool aJoue = false;
    // The tracker's play-start number when this player last started playing; 0 if never.
    std::uint64_t debut = 0;
    // Bumped by each notification: a read under way when it comes drops its answers.
    std::int64_t generation = 0;
    // A track key whose artwork could not be downloaded: that track gets no artwork again.
    std::optional<std::string> pochetteEchouee;

    // The record of a player that just opened (with its pid) or closed.
    static EtatApp parDefaut(AppEnEcoute app, std::optional<std::int32_t> pid = std::nullopt) {
        EtatApp etat;
        etat.pid = pid;
        if (!estPilotable(app)) etat.pilotage = PilotageEnEcoute::impossible;
        return etat;
    }
};

} // namespace Auralin
