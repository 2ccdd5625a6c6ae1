#pragma once
// The settings of one AirPlay 1 session: request time-out, keep-alive period, silence primer, and fifteen
// switches that each take, for one point of the exchange, the library's form or the reference sender's
// (RaopEcartTemoin). A plain value: a session keeps its own copy for its whole life.

#include "airplay/Raop/RaopEcartTemoin.hpp"
#include "airplay/Raop/RaopProgression.hpp"
#include "airplay/Raop/RaopTrames.hpp"

#include "fondation/HorlogeContinue.hpp"

#include <chrono>
#include <optional>
#include <set>

namespace AuralinAirPlay {

struct RaopReglages {
    RaopTrames trames;
    // The RTP marker bit on the stream's first packet.
    bool marqueur;
    // "POST /auth-setup" in the opening.
    bool authSetup;
    // A volume may be set although the speaker's volume from before the session is unknown.
    bool regleSansOrigine;
    Auralin::Duree delaiRequete;
    Auralin::Duree periodeMaintien;
    bool authSetupEnHTTP = false;
    bool optionsAvantAnnounce = true;
    bool sdpLigneVide = true;
    bool transportInterleaved = false;
    // The starting volume right after SETUP in the reference form, instead of in silence after RECORD.
    bool volumeAvantRecord = false;
    bool lisOrigineAvantRecord = true;
    // The session's own silence after RECORD, then the group's audio after a jump of the timestamps.
    bool amorce = true;
    bool jonctionContigue = false;
    Auralin::Duree dureeAmorce = std::chrono::milliseconds(1730);
    bool synchroAvantRecord = false;
    RaopProgression progression = RaopProgression::fluxApres;
    bool dmap = false;
    bool feedback = false;
    bool recordNu = false;
    bool flushApresRecord = false;
    // Time replies with reception = emission; sessions take no action on it.
    bool tempsCommeTemoin = false;
    // The length "progress" announces in its `duree` form; none makes the end equal to the start.
    std::optional<Auralin::Duree> dureeAnnoncee;

    explicit RaopReglages(RaopTrames trames = RaopTrames::compressees, bool marqueur = false, bool authSetup = true,
                          bool regleSansOrigine = false, Auralin::Duree delaiRequete = std::chrono::seconds(5),
                          Auralin::Duree periodeMaintien = std::chrono::seconds(10)) noexcept
        : trames(trames), marqueur(marqueur), authSetup(authSetup), regleSansOrigine(regleSansOrigine),
          delaiRequete(delaiRequete), periodeMaintien(periodeMaintien) {}

    // The reference form on every point but those of `sauf`; a volume may be set without its origin.
    static RaopReglages commeTemoin(const std::set<RaopEcartTemoin>& sauf = {});
    // The defaults with the reference form on exactly these points; a volume may be set without its origin
    // when the points hold `volume`.
    static RaopReglages nousAvecTemoin(const std::set<RaopEcartTemoin>& points);

    // Whether the point's switch holds the reference value (a progression other than `duree` and
    // `fluxApres` is in neither form).
    bool estCommeTemoin(RaopEcartTemoin point) const noexcept;
    // Sets the point's one switch to the reference value or to the library's.
    void prends(RaopEcartTemoin point, bool duTemoin) noexcept;
};

} // namespace AuralinAirPlay
