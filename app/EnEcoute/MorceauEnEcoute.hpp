#pragma once
// The current track. An absent text and an empty one differ.

#include "app/EnEcoute/PochetteEnEcoute.hpp"

#include <optional>
#include <string>

namespace Auralin {

struct MorceauEnEcoute {
    std::optional<std::string> titre;
    std::optional<std::string> artiste;
    std::optional<std::string> album;
    std::optional<PochetteEnEcoute> pochette;

    friend bool operator==(const MorceauEnEcoute&, const MorceauEnEcoute&) = default;
};

} // namespace Auralin
