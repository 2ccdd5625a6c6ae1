/*
 * Counts each request in its host's row and decides whether it gets a log record. The rows live in
 * the caller's report and their log limiters here, and ligne() adds and removes both together. The
 * same report must therefore be passed on each call, or `at` in compte() could miss a limiter and
 * throw.
 */
#include "airplay/Horloge/HorlogeSuiviSources.hpp"

#include "airplay/Commun/Journal.hpp"

#include <algorithm>
#include <utility>

namespace AuralinAirPlay {

HorlogeSuiviSources::HorlogeSuiviSources(asio::any_io_executor executeur)
    : executeur_(std::move(executeur)),
      journalHorsSources_(intervalleJournal, executeur_, [](std::int64_t omis) {
          Journal::info("temps", [&] {
              return "demandes d'hôtes non suivis (table pleine) : " + Auralin::LimiteurJournal::texteOmis(omis);
          });
      }) {}

HorlogeSuiviSources::Demande HorlogeSuiviSources::compte(HorlogeBilanTemps& bilan, const std::string& hote,
                                                         Auralin::Instant a) {
    auto* source = ligne(bilan, hote, a);
    if (!source) {
        ++bilan.horsSources;
        // Hosts without a row share this one limiter, so many addresses together produce no more
        // records than one host.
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
        // Only the longest-silent host is a candidate: silent for 59 s it keeps its row and the
        // newcomer is refused, at 60 s it yields.
        if (a - plusAncienne->second.derniere < oubliApres) return nullptr;
        // The limiter goes first, because its key is read through the iterator that the next line
        // invalidates.
        journaux_.erase(plusAncienne->first);
        sources.erase(plusAncienne);
    }
    // The callback copies `hote`, since it can run after this call has returned.
    journaux_.emplace(hote, Auralin::LimiteurJournal(intervalleJournal, executeur_, [hote](std::int64_t omis) {
                          Journal::info("temps", [&] {
                              return "demandes de " + hote + " : " + Auralin::LimiteurJournal::texteOmis(omis);
                          });
                      }));
    auto& nouvelle = sources[hote];
    nouvelle.premiere = a;
    return &nouvelle;
}

} // namespace AuralinAirPlay
