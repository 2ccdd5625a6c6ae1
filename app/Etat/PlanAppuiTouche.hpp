#pragma once
// What one press of a volume key does to the rooms, computed from the rooms alone: the new levels, which of
// them are remembered for the next switch-on, the levels kept by the mute key, the record shown by the
// volume indicator and the log line. The state applies it: it sends the levels, stores the rest.
//
// `plus` raises every room by one common step, capped so that the loudest stops exactly at 1 (the balance
// between rooms survives the top of the range); `moins` lowers each room on its own down to 0; `muet`
// brings every room to 0 and keeps its level, and the next `muet` (or `plus`, `moins`) starts again from
// the levels kept.

#include "app/Etat/AppuiTouche.hpp"
#include "app/Etat/PieceTouches.hpp"
#include "app/Etat/ReglageTouches.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Auralin {

using NiveauxAvantMuet = std::unordered_map<AuralinAirPlay::IdentifiantEnceinte, double>;
// The name the rooms give a room that has none, for the log.
using NomDePiece = std::function<std::string(const AuralinAirPlay::IdentifiantEnceinte&)>;

inline constexpr double pasTouches = 1.0 / 16;
inline constexpr double pasFinTouches = 1.0 / 64;

struct PlanAppuiTouche {
    // One level to set, in room order: `retenu` false keeps it out of the level remembered for the next
    // switch-on (a room muted by the keys keeps its level from before the mute).
    struct Niveau {
        AuralinAirPlay::IdentifiantEnceinte id;
        double niveau;
        bool retenu;
        friend bool operator==(const Niveau&, const Niveau&) = default;
    };

    enum class Issue {
        // The application is quitting, or the mute key repeats: nothing at all.
        ignore,
        // No room can be set any more: only `ligne` is logged, nothing is counted.
        sansCible,
        applique,
    };

    Issue issue = Issue::ignore;
    std::vector<Niveau> niveaux;
    // Replaces the whole table (entries of rooms not acted on are dropped).
    NiveauxAvantMuet niveauxAvantMuet;
    std::optional<ReglageTouches> reglage;
    // The log line, or for an applied press its start: `ligneAppui` completes it.
    std::string ligne;
};

// The press `appui` over the rooms `pieces` (in their shown order). `numero` is the number the press gets
// if applied (the presses applied before it, plus one); `date` is now on the wall clock.
PlanAppuiTouche planifieAppuiTouche(const AppuiTouche& appui, bool arretCommence,
                                    const std::vector<PieceTouches>& pieces, const RefusVolume& refusRecents,
                                    const NiveauxAvantMuet& niveauxAvantMuet, const NomDePiece& nomDe,
                                    int numero, std::chrono::system_clock::time_point date);

// The log line of an applied press, naming after it the rooms that play but were not set, read from
// `piecesApres` (the rooms once the levels were handed on).
std::string ligneAppui(const PlanAppuiTouche& plan, const std::vector<PieceTouches>& piecesApres,
                       const RefusVolume& refusRecents, const NomDePiece& nomDe);

// Every room the keys can set is muted by them: kept in `niveauxAvantMuet` at a level of exactly 0.
bool muetTouches(const std::vector<PieceTouches>& pieces, const RefusVolume& refusRecents,
                 const NiveauxAvantMuet& niveauxAvantMuet);

} // namespace Auralin
