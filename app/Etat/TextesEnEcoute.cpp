#include "app/Etat/TextesEnEcoute.hpp"

#include "fondation/Caracteres.hpp"
#include "fondation/Nombres.hpp"

namespace Auralin::Texte {

std::optional<std::string> masque(const std::optional<std::string>& texte, bool masque) {
    if (!texte || !masque) return texte;
    return "‹" + texteEntier(static_cast<std::int64_t>(nombreDeCaracteres(*texte))) + " car.›";
}

} // namespace Auralin::Texte
