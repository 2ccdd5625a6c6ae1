#pragma once
// Texts about the application's rooms: their names, kinds, states and errors, and the one line that
// describes a room in the fallback menu.

#include "app/Etat/ActionPiece.hpp"
#include "app/Etat/ErreurPiece.hpp"
#include "app/Etat/EtatPiece.hpp"
#include "app/Etat/GenrePiece.hpp"
#include "app/Etat/Piece.hpp"
#include "app/Etat/ResumePieces.hpp"

#include <string>

namespace Auralin::Texte {

// The room's name, or the saved room's when it has none.
std::string nom(const Piece& piece);
std::string genre(GenrePiece genre);
std::string etat(const EtatPiece& etat);
std::string erreur(const ErreurPiece& erreur);
// An error met while setting the room's volume: three cases read differently there.
std::string erreurDeVolume(const ErreurPiece& erreur);
std::string action(ActionPiece action);
std::string resume(const ResumePieces& resume);
std::string pieces(const ResumePieces& resume);
// "Salon (pair) — on · 40%": name, kind and state, then what applies of not seen, to resume, volume, volume
// error and action. The separators are written as they are, never looked up.
std::string ligne(const Piece& piece);

} // namespace Auralin::Texte
