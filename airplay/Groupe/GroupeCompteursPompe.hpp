#pragma once
// The counters of the audio road, from the input ring through the pump, since the last start.

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Contrat/FormatEntree.hpp"

#include "fondation/HorlogeContinue.hpp"

#include <cstdint>
#include <optional>

namespace AuralinAirPlay {

struct GroupeCompteursPompe {
    // The input format of the last start; none before the first.
    std::optional<FormatEntree> format;
    // Since the last start while sending; the length of the last run after a stop.
    Auralin::Duree depuisDemarre{};
    // The ring's: stored, then read by the pump, then stored and not consumed yet.
    std::int64_t imagesEcrites = 0;
    std::int64_t imagesLues = 0;
    std::int64_t imagesEnAttente = 0;
    // Silence the pump inserted for lack of input, in blocks and in frames.
    std::int64_t blocsDeSilence = 0;
    std::int64_t imagesDeSilence = 0;
    // Frames skipped to cut a backlog or when the timeline is set again (with what the resampler had read
    // ahead of its point).
    std::int64_t imagesSautees = 0;
    // While the timeline follows the input's pace, block by block: the frames a block made beyond the input
    // frames it went through, and those it went through beyond the frames it made. Their difference is what
    // the followings added to the input.
    std::int64_t imagesAjoutees = 0;
    std::int64_t imagesRetirees = 0;
    // Frames the ring refused for lack of room.
    std::int64_t imagesPerdues = 0;
    // Blocks released to the outputs, of those the ones more than 20 ms late, and the largest such lateness.
    std::int64_t blocsRemis = 0;
    std::int64_t blocsEnRetard = 0;
    Auralin::Duree retardMax{};
    // Encodings produced.
    std::int64_t producteurs = 0;
    // Re-alignments after the send instants drifted beyond the clock's latency.
    std::int64_t recalages = 0;
    // Failed loads of the pump, and the last failure.
    std::int64_t erreurs = 0;
    std::optional<ErreurAirPlay> derniereErreur;
};

} // namespace AuralinAirPlay
