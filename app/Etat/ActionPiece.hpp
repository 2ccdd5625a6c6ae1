#pragma once
// The one action a room tile can offer: opening the maker's home app, where access to the speaker is managed.
// That app has no Linux counterpart, so no room offers it here (Piece::action); the case stays so that the
// panel and the texts keep one vocabulary.

#include <cstdint>

namespace Auralin {

enum class ActionPiece : std::uint8_t { ouvrirMaison };

} // namespace Auralin
