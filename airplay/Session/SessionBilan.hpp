#pragma once
// The report of one AirPlay 2 session.

#include "airplay/Horloge/HorlogeBilanSynchro.hpp"
#include "airplay/Session/SessionCompteursAudio.hpp"
#include "airplay/Session/SessionCompteursControle.hpp"
#include "airplay/Session/SessionCompteursEvenements.hpp"
#include "airplay/Session/SessionEtape.hpp"
#include "airplay/Session/SessionEtat.hpp"
#include "airplay/Session/SessionVolumeFinal.hpp"
#include "fondation/HorlogeContinue.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace AuralinAirPlay {

struct SessionBilan {
    SessionEtat etat = SessionEtat::fermee();
    std::vector<SessionEtape> etapes;
    SessionCompteursAudio audio;
    SessionCompteursControle controle;
    // All zero and empty when the session has no event channel.
    SessionCompteursEvenements evenements;
    std::int64_t maintiensEnvoyes = 0;
    std::int64_t maintiensEnEchec = 0;
    // None without a sync sender.
    std::optional<HorlogeBilanSynchro> synchro;
    // The speaker's volume before the session.
    std::optional<double> volumeOrigineDecibels;
    // The last volume the speaker acknowledged.
    std::optional<double> volumeRegleDecibels;
    // How many volumes the session asked for.
    std::int64_t volumesDemandes = 0;
    // A volume found on the speaker that the session had not set.
    std::optional<double> volumeChangeAilleursDecibels;
    // None before the close.
    std::optional<SessionVolumeFinal> volumeFinal;
    bool volumeLuParParametre = false;
    bool teardownAcquitte = false;
    std::optional<std::uint16_t> portEvenements;
    std::optional<std::uint16_t> portAudio;
    std::optional<std::uint16_t> portControleEnceinte;
    std::optional<std::uint16_t> portControleLocal;
    // Arrival-to-render latency announced in the stream setup reply.
    std::optional<std::int64_t> latenceRenduMs;
    // Time requests from the speaker since the session began.
    std::int64_t demandesDeTemps = 0;
    std::optional<Auralin::Instant> derniereDemandeDeTemps;
    // The first two bytes and the sequence number of the speaker's last time request, "%02x %02x %04x".
    std::optional<std::string> enteteDemandeDeTemps;
    std::optional<Auralin::Duree> premiereDemandeDeTempsApresSetup;
};

} // namespace AuralinAirPlay
