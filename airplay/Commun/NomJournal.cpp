/*
 * Bounds a name for the log, masking it first and measuring the masked text.
 */
#include "airplay/Commun/NomJournal.hpp"

#include "airplay/Commun/Journal.hpp"

#include "fondation/Caracteres.hpp"
#include "fondation/Nombres.hpp"

#include <cstdint>

namespace AuralinAirPlay::Journal {

std::string nomBorne(std::string_view nom) {
    constexpr std::size_t caracteresGardes = 64;
    const auto nomMasque = masqueAdressesMaterielles(nom);
    // A character takes at least one byte, so 64 bytes or fewer need no counting.
    if (nomMasque.size() <= caracteresGardes) return nomMasque;
    const auto debut = Auralin::premiersCaracteres(nomMasque, caracteresGardes);
    if (debut.size() == nomMasque.size()) return nomMasque;
    // The size quoted is that of the original name, before masking.
    return std::string(debut) + "… (" + Auralin::texteEntier(static_cast<std::int64_t>(nom.size())) +
           " octets)";
}

} // namespace AuralinAirPlay::Journal
