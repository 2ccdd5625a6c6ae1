#pragma once
// The player chosen as the now-playing source: always playing or paused.

#include "app/EnEcoute/AppEnEcoute.hpp"
#include "app/EnEcoute/LectureEnEcoute.hpp"
#include "app/EnEcoute/MorceauEnEcoute.hpp"
#include "app/EnEcoute/PilotageEnEcoute.hpp"

#include <optional>

namespace Auralin {

struct SourceEnEcoute {
    AppEnEcoute app;
    LectureEnEcoute lecture;
    // Absent while no track is known.
    std::optional<MorceauEnEcoute> morceau;
    PilotageEnEcoute pilotage;

    friend bool operator==(const SourceEnEcoute&, const SourceEnEcoute&) = default;
};

} // namespace Auralin
