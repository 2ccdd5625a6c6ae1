#pragma once
// The report of one session at one moment.

#include "airplay/Horloge/HorlogeBilanSynchro.hpp"
#include "airplay/Raop/RaopCompteursAudio.hpp"
#include "airplay/Raop/RaopCompteursControle.hpp"
#include "airplay/Raop/RaopEtape.hpp"
#include "airplay/Raop/RaopEtat.hpp"
#include "airplay/Raop/RaopSourceVolume.hpp"
#include "airplay/Raop/RaopVolumeFinal.hpp"

#include "fondation/HorlogeContinue.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace AuralinAirPlay {

struct RaopBilan {
    RaopEtat etat = RaopEtat::fermee();
    std::vector<RaopEtape> etapes = {};
    RaopCompteursAudio audio = {};
    RaopCompteursControle controle = {};
    // None when the session has no sync sender.
    std::optional<HorlogeBilanSynchro> synchro = {};
    int maintiensEnvoyes = 0;
    int maintiensEnEchec = 0;
    std::optional<double> volumeOrigineDecibels = {};
    std::optional<RaopSourceVolume> sourceVolumeOrigine = {};
    // The last volume the speaker acknowledged, the restoration at closing excepted.
    std::optional<double> volumeRegleDecibels = {};
    int volumesDemandes = 0;
    // Whether the last volume asked was read back from the speaker.
    bool volumeConfirme = false;
    // At closing, a volume neither the origin nor any of the session's.
    std::optional<double> volumeChangeAilleursDecibels = {};
    std::optional<RaopVolumeFinal> volumeFinal = {};
    bool teardownAcquitte = false;
    // Each progress sent as "debut/maintenant/fin".
    std::vector<std::string> progressions = {};
    std::optional<std::string> sessionRTSP = {};
    std::optional<std::uint16_t> portAudio = {};
    std::optional<std::uint16_t> portControleEnceinte = {};
    std::optional<std::uint16_t> portTempsEnceinte = {};
    std::optional<std::uint16_t> portControleLocal = {};
    // Time requests from the speaker's address since the session began following it.
    int demandesDeTemps = 0;
    std::optional<Auralin::Instant> derniereDemandeDeTemps = {};
    // "%02x %02x %04x" of the first three fields of the speaker's last time request.
    std::optional<std::string> enteteDemandeDeTemps = {};
    std::optional<Auralin::Duree> premiereDemandeDeTempsApresSetup = {};
};

} // namespace AuralinAirPlay
