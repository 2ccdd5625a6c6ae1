#pragma once
// What a room tile needs of a room's state: its case, without the error or the access requirement that the
// state carries (the tile shows those through texts it is given).

namespace Auralin {

enum class EtatTuile { erreur, nonPriseEnCharge, eteinte, connexion, allumee };

} // namespace Auralin
