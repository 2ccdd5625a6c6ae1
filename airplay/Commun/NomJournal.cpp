#include "airplay/Commun/NomJournal.hpp"

#include "fondation/Caracteres.hpp"
#include "fondation/Nombres.hpp"

#include <cstdint>

namespace AuralinAirPlay::Journal {

std::string nomBorne(std::string_view nom) {
    constexpr std::size_t caracteresGardes = 64;
    if (nom.size() <= caracteresGardes) return std::string(nom);
    const auto debut = Auralin::premiersCaracteres(nom, caracteresGardes);
    if (debut.size() == nom.size()) return std::string(nom);
    return std::string(debut) + "… (" + Auralin::texteEntier(static_cast<std::int64_t>(nom.size())) +
           " octets)";
}

} // namespace AuralinAirPlay::Journal
