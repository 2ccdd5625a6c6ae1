#pragma once
// One request as the fake speaker received it, for the tests' assertions.

#include "airplay/Commun/Octets.hpp"
#include "fondation/HorlogeContinue.hpp"

#include <strings.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace AuralinAirPlay::Tests {

struct RequeteRecue {
    std::size_t connexion = 0; // rank of the connection it came on, from 0
    std::string methode;
    std::string url;
    std::string protocole;
    std::vector<std::pair<std::string, std::string>> entetes; // in the order sent
    Octets corps;
    Auralin::Instant recueA{};

    // The value of the first header of that name, without regard to case.
    std::optional<std::string> entete(std::string_view nom) const {
        for (const auto& [n, valeur] : entetes)
            if (n.size() == nom.size() && ::strncasecmp(n.data(), nom.data(), nom.size()) == 0) return valeur;
        return std::nullopt;
    }

    std::vector<std::string> nomsEntetes() const {
        std::vector<std::string> noms;
        for (const auto& entete : entetes)
            noms.push_back(entete.first);
        return noms;
    }

    // "GET /info", "OPTIONS *": what order assertions compare.
    std::string ligne() const { return methode + " " + url; }
};

} // namespace AuralinAirPlay::Tests
