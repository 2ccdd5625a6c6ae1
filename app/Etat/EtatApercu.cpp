// Preview states: rooms and statuses shown without a sender.

#include "app/Etat/Etat.hpp"

namespace Auralin {

void Etat::modifieFactice(const Id&, std::optional<double>, std::optional<EtatPiece>) {}

} // namespace Auralin
