#pragma once
// The log's word about the texts that a player sent past the bound (`ProprietesMpris::tailleTexteMax`): once
// per player and field for the whole run. The user learns which player sends what, and in which field,
// without a flooding player writing a line per change; a second player, or another field, still gets its own
// line.
//
// Shared by the reads and the notifications, on the tracker's executor.

#include "app/EnEcoute/ProprietesMpris.hpp"

#include <functional>
#include <set>
#include <string>
#include <utility>

namespace Auralin {

class TextesCoupes {
public:
    explicit TextesCoupes(std::function<void(const std::string&)> journal) : journal_(std::move(journal)) {}

    // Logs the texts of `proprietes` that were cut, those that `lecteur` (its bus name) has not had logged
    // yet.
    void note(const std::string& lecteur, const ProprietesMpris& proprietes);

private:
    std::function<void(const std::string&)> journal_;
    // (player, metadata key) already logged.
    std::set<std::pair<std::string, std::string>> dits_;
};

} // namespace Auralin
