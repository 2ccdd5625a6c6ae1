#pragma once
// Whether the volume keys can be taken: on Linux, whether the X server that grabs them can be reached.

#include <cstdint>
#include <string_view>

namespace Auralin {

enum class AutorisationAccessibilite : std::uint8_t { accordee, nonAccordee, enAttente };

// "accordee", "nonAccordee", "enAttente".
constexpr std::string_view code(AutorisationAccessibilite autorisation) noexcept {
    switch (autorisation) {
    case AutorisationAccessibilite::accordee: return "accordee";
    case AutorisationAccessibilite::nonAccordee: return "nonAccordee";
    case AutorisationAccessibilite::enAttente: return "enAttente";
    }
    return "";
}

} // namespace Auralin
