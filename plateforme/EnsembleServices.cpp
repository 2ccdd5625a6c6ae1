/*
 * Folds the events about a service's copies into one entry per service. `ajoute` and `retire`
 * update the entry's copies and report the first arrival and the last departure, while `resolu`
 * fills in the port and TXT without which `resultats` leaves the entry out. After a restart the
 * order is `recommence`, the new browser's `ajoute` calls, then `passeComplete`.
 */
#include "plateforme/EnsembleServices.hpp"

#include <algorithm>

namespace AuralinPlateforme {

EnsembleServices::Entree* EnsembleServices::trouve(const PointBonjour& point) {
    const auto entree = std::find_if(entrees_.begin(), entrees_.end(), [&](const Entree& e) { return e.point == point; });
    return entree == entrees_.end() ? nullptr : &*entree;
}

bool EnsembleServices::ajoute(const PointBonjour& point, Copie copie) {
    auto* entree = trouve(point);
    if (!entree) {
        entrees_.push_back({point, {copie}, std::nullopt, true});
        return true;
    }
    // An entry without copies is one that `recommence` kept: its first new copy returns true, so
    // that it is resolved again while the old resolution still shows.
    const bool premiere = entree->copies.empty();
    entree->copies.insert(copie);
    entree->confirme = true;
    return premiere;
}

bool EnsembleServices::retire(const PointBonjour& point, Copie copie) {
    auto* entree = trouve(point);
    // With copies (2,0) and (3,0), retiring (2,0) returns false and retiring (3,0) then removes
    // the entry. A copy that is not held changes nothing.
    if (!entree || entree->copies.erase(copie) == 0 || !entree->copies.empty()) return false;
    std::erase_if(entrees_, [&](const Entree& e) { return e.point == point; });
    return true;
}

void EnsembleServices::resolu(const PointBonjour& point, std::uint16_t port, EntreesTXT txt) {
    if (auto* entree = trouve(point); entree && !entree->copies.empty()) entree->resolution = {port, std::move(txt)};
}

void EnsembleServices::recommence() {
    for (auto& entree : entrees_) {
        entree.copies.clear();
        entree.confirme = false;
    }
}

void EnsembleServices::passeComplete() {
    std::erase_if(entrees_, [](const Entree& e) { return !e.confirme; });
}

std::vector<ServiceBonjour> EnsembleServices::resultats() const {
    std::vector<ServiceBonjour> services;
    for (const auto& entree : entrees_)
        if (entree.resolution) services.push_back({entree.point, entree.resolution->first, entree.resolution->second});
    return services;
}

} // namespace AuralinPlateforme
