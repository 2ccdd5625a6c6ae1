#pragma once
// Callers waiting for a speaker's lighting or closing to end: each leaves a one-shot hand-over in the
// member's list, and the end of that phase wakes them all, oldest first.

#include "fondation/RepriseUnique.hpp"

#include <asio/awaitable.hpp>

#include <memory>
#include <vector>

namespace AuralinAirPlay {

using GroupeAttentes = std::vector<std::shared_ptr<Auralin::RepriseUnique<bool>>>;

inline asio::awaitable<void> attendsFinDePhase(GroupeAttentes& attentes) {
    auto attente = std::make_shared<Auralin::RepriseUnique<bool>>();
    attentes.push_back(attente);
    co_await attente->attends(false);
}

inline void reveille(const GroupeAttentes& attentes) {
    for (const auto& attente : attentes)
        attente->reprend(true);
}

} // namespace AuralinAirPlay
