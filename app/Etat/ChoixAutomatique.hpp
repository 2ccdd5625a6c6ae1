#pragma once
// The pieces of the automatic choice of the followed app: who has been doing something since when, and which
// of the apps that play started last.

#include "app/Etat/SourceCapture.hpp"
#include "fondation/HorlogeContinue.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Auralin {

// Keeps, for each of `presents`, the instant it was first seen in an unbroken run of passes (`maintenant` for
// a newcomer), and forgets everyone absent from this pass: one that stops and starts again counts anew.
template <class Cle>
void noteDepuis(std::unordered_map<Cle, Instant>& depuis, const std::vector<Cle>& presents,
                Instant maintenant) {
    for (const auto& cle : presents)
        depuis.try_emplace(cle, maintenant);
    std::erase_if(depuis, [&](const auto& entree) {
        return std::find(presents.begin(), presents.end(), entree.first) == presents.end();
    });
}

// Among `joueurs` (in candidate order), the one that started last by `debuts` (an unknown start counts as
// `maintenant`); on equal starts the earlier candidate wins. None when nobody plays.
std::optional<SourceCapture> dernierAAvoirCommence(const std::vector<SourceCapture>& joueurs,
                                                   const std::unordered_map<SourceCapture, Instant>& debuts,
                                                   Instant maintenant);

// Why the automatic choice moves to another source: `joueurs` play, `sortante` was the source until now.
std::string raisonChoixAutomatique(std::size_t joueurs, const std::optional<SourceCapture>& sortante);

} // namespace Auralin
