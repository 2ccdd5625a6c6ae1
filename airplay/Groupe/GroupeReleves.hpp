#pragma once
// The engine's read-only views of its work, gathered from its parts: per-speaker counters, the audio road's
// counters and every output's report. They change nothing; the engine runs them on its strand and hands
// them a snapshot of its members, so that members lit or closed during a wait for a report change nothing
// in the iteration.

#include "airplay/Contrat/IdentifiantEnceinte.hpp"
#include "airplay/Groupe/GroupeBilanSortie.hpp"
#include "airplay/Groupe/GroupeCompteursEnceinte.hpp"
#include "airplay/Groupe/GroupeCompteursPompe.hpp"
#include "airplay/Groupe/GroupePompe.hpp"
#include "airplay/Groupe/GroupeSortie.hpp"
#include "airplay/Groupe/GroupeTamponTempsReel.hpp"

#include "fondation/HorlogeContinue.hpp"

#include <asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace AuralinAirPlay {

// Each member speaker with its outputs, in the engine's order.
using GroupeMembresReleves = std::vector<std::pair<IdentifiantEnceinte, std::vector<std::shared_ptr<GroupeSortie>>>>;

// One entry per speaker, its outputs' reports summed (all zero for a speaker with no output yet).
asio::awaitable<std::unordered_map<IdentifiantEnceinte, GroupeCompteursEnceinte>>
releveCompteursEnceintes(GroupeMembresReleves membres);

// The reports kept from closed members, in the order kept, then every current output's, member by member.
asio::awaitable<std::vector<GroupeBilanSortie>> releveBilans(std::vector<GroupeBilanSortie> fermes,
                                                             GroupeMembresReleves membres);

// Copies the pump's own counts (blocks released, late, largest lateness, encodings) and, while a start is
// noted, the time since it: what the engine keeps when it stops its pump, and what a snapshot shows live.
void reportePompe(GroupeCompteursPompe& compteurs, const GroupePompe* pompe,
                  std::optional<Auralin::Instant> debutEnvoi,
                  Auralin::Instant maintenant = Auralin::HorlogeContinue::now());

// The stored counters with the live values: the pump's (above) and, once a start has happened, the ring's
// written, waiting and lost frames, read one after the other without a lock.
GroupeCompteursPompe releveCompteursPompe(GroupeCompteursPompe compteurs, const GroupePompe* pompe,
                                          std::optional<Auralin::Instant> debutEnvoi,
                                          const GroupeTamponTempsReel& tampon);

} // namespace AuralinAirPlay
