#pragma once
// The settings of one AirPlay 2 session.

#include "airplay/Audio/AudioEncodage.hpp"
#include "fondation/HorlogeContinue.hpp"

#include <chrono>
#include <string>

namespace AuralinAirPlay {

struct SessionReglages {
    // The payload of the audio blocks, announced in the stream setup and used for the session's own silence.
    AudioEncodage encodage = AudioEncodage::pcm;
    // The sender's name as the speaker shows it.
    std::string nomEmetteur = "Auralin";
    // The deadline of every control exchange that has none of its own.
    Auralin::Duree delaiRequete = std::chrono::seconds(5);
    // Between the end of one keep-alive exchange and the start of the next.
    Auralin::Duree periodeMaintien = std::chrono::seconds(2);
};

} // namespace AuralinAirPlay
