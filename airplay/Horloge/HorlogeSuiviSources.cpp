#include "airplay/Horloge/HorlogeSuiviSources.hpp"

#include <algorithm>

namespace AuralinAirPlay {

HorlogeSuiviSources::Demande HorlogeSuiviSources::compte(HorlogeBilanTemps& bilan, const std::string& hote,
                                                         Auralin::Instant a) {
    auto* source = ligne(bilan, hote, a);
    if (!source) {
        ++bilan.horsSources;
        return {.source = nullptr, .omis = journalHorsSources_.autorise(a)};
    }
    ++source->requetes;
    source->derniere = a;
    return {.source = source, .omis = journaux_.at(hote).autorise(a)};
}

HorlogeSourceTemps* HorlogeSuiviSources::ligne(HorlogeBilanTemps& bilan, const std::string& hote,
                                               Auralin::Instant a) {
    auto& sources = bilan.sources;
    if (const auto it = sources.find(hote); it != sources.end()) return &it->second;
    if (sources.size() >= sourcesMax) {
        const auto plusAncienne = std::min_element(sources.begin(), sources.end(), [](const auto& x, const auto& y) {
            return x.second.derniere < y.second.derniere;
        });
        if (a - plusAncienne->second.derniere < oubliApres) return nullptr;
        journaux_.erase(plusAncienne->first);
        sources.erase(plusAncienne);
    }
    journaux_.emplace(hote, Auralin::LimiteurJournal(intervalleJournal));
    auto& nouvelle = sources[hote];
    nouvelle.premiere = a;
    return &nouvelle;
}

} // namespace AuralinAirPlay
