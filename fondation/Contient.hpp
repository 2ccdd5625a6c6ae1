#pragma once
// Whether a range holds a value: the question C++20 leaves to find-and-compare.

#include <algorithm>
#include <ranges>

namespace Auralin {

template <std::ranges::input_range Plage, class Valeur>
bool contient(const Plage& plage, const Valeur& valeur) {
    return std::ranges::find(plage, valeur) != std::ranges::end(plage);
}

} // namespace Auralin
