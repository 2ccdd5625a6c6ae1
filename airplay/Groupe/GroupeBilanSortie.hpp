#pragma once
// The report of one output, built by the output from its session's own report. A plain value, safe to copy
// between tasks.

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Groupe/GroupeEtatSortie.hpp"
#include "airplay/Groupe/GroupeRole.hpp"

#include "fondation/HorlogeContinue.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace AuralinAirPlay {

struct GroupeBilanSortie {
    GroupeBilanSortie(std::string nom, std::string adresse, GroupeRole role, GroupeEtatSortie etat,
                      std::vector<std::string> etapes, bool etapesReussies)
        : nom(std::move(nom)), adresse(std::move(adresse)), role(role), etat(std::move(etat)),
          etapes(std::move(etapes)), etapesReussies(etapesReussies) {}

    // The output's device name, and its host address text.
    std::string nom;
    std::string adresse;
    GroupeRole role;
    // "AirPlay 2", or the RAOP description.
    std::string protocole;
    GroupeEtatSortie etat;
    // One line per protocol step, in order.
    std::vector<std::string> etapes;
    // True when there is no step.
    bool etapesReussies;

    // Audio packets handed to the network, the session's own silence included, and of those, the silence.
    std::int64_t paquets = 0;
    std::int64_t paquetsSilence = 0;
    // Packets the network layer would not take.
    std::int64_t paquetsNonPartis = 0;
    // Packets whose preparation or sending failed.
    std::int64_t erreursEnvoi = 0;
    // Blocks not sent: the stream was not open, or the block was older than the resume point.
    std::int64_t blocsIgnores = 0;
    // Blocks sent more than 20 ms after their send instant (AirPlay 2 outputs only).
    std::int64_t blocsEnRetard = 0;
    std::int64_t demandesDeTemps = 0;
    std::optional<Auralin::Instant> derniereDemandeDeTemps;
    std::int64_t demandesRetransmission = 0;
    std::int64_t paquetsRenvoyes = 0;
    // Requested packets no longer held.
    std::int64_t paquetsAbsents = 0;
    std::int64_t maintiensEnEchec = 0;
    // What the device asked (AirPlay 2) or its progress messages (RAOP, key "progress"), counted by kind.
    std::map<std::string, std::int64_t> evenements;
    // The longest interval between two consecutive block sends.
    std::int64_t ecartMaxMs = 0;
    // Wall-clock times of the first and last block sent, seconds since 1970.
    std::optional<double> premierEnvoiEpoch;
    std::optional<double> dernierEnvoiEpoch;
    // The device's current level, 0 to 1.
    std::optional<double> volume;
    std::optional<double> volumeOrigineDecibels;
    std::optional<double> volumeRegleDecibels;
    // What closing did to the device's volume, and whether it gave it back (none until closing decided).
    std::optional<std::string> volumeFinal;
    std::optional<bool> volumeRendu;
    // The device acknowledged the release of the session.
    bool libere = false;
    // Present when `etat` is an error.
    std::optional<ErreurAirPlay> erreur;
};

} // namespace AuralinAirPlay
