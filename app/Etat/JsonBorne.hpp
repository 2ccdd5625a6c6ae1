#pragma once
// JSON text from a file a person may edit, read with its nesting bounded: the settings never nest deeper than
// a few levels, and a value nested thousands deep would cost every later copy, comparison and write a
// recursion as deep (a stack overflow). The reading itself never recurses.

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace Auralin {

// The deepest nesting read: the settings' own values use a few levels.
inline constexpr int profondeurJsonMaximale = 16;

struct JsonLu {
    // The value the text holds; none when it is no JSON or nests too deep.
    std::optional<nlohmann::json> valeur;
    // Set when the text nests more than `profondeurJsonMaximale` arrays and objects.
    bool tropProfond = false;
};

JsonLu lisJsonBorne(std::string_view texte);

} // namespace Auralin
