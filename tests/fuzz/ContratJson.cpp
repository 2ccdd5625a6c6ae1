// The JSON forms of the speaker model and the input format, as read back from files a person may have edited
// or that were cut short: every input either decodes or throws a json exception, and what decodes encodes
// back to a value that decodes equal.

#include "airplay/Contrat/Enceinte.hpp"
#include "airplay/Contrat/FormatEntree.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace AuralinAirPlay;

namespace {

template <typename T> void allerRetour(const nlohmann::json& json) {
    try {
        const auto valeur = json.get<T>();
        if (nlohmann::json(valeur).get<T>() != valeur) std::abort();
    } catch (const nlohmann::json::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const auto json = nlohmann::json::parse(donnees, donnees + taille, nullptr, false);
    if (json.is_discarded()) return 0;
    allerRetour<Enceinte>(json);
    allerRetour<std::vector<Enceinte>>(json);
    allerRetour<ExigenceAcces>(json);
    allerRetour<FormatEntree>(json);
    allerRetour<std::vector<IdentifiantEnceinte>>(json);
    return 0;
}
