// The remembered-groups file as read back at launch, after a hand edit or a cut: every text either decodes or
// is refused with a json exception, and what decodes writes back to a text that decodes to the same list.

#include "airplay/Groupe/GroupeMemoire.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace AuralinAirPlay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    try {
        const auto liste = GroupeMemoire::decodeFichier(
            std::string_view(reinterpret_cast<const char*>(donnees), taille));
        if (GroupeMemoire::decodeFichier(GroupeMemoire::encodeFichier(liste)) != liste) std::abort();
    } catch (const nlohmann::json::exception&) {
    }
    return 0;
}
