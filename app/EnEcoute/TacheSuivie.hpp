#pragma once
// A background task of the tracker, numbered so that a newer task of the same kind can be told from an older
// one, with the track key it works for (artwork loads only).

#include "fondation/Tache.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace Auralin {

struct TacheSuivie {
    std::uint64_t id = 0;
    std::optional<std::string> cle;
    Tache<void> tache;
};

} // namespace Auralin
