#pragma once
// One room as the user sees it: a speaker, a stereo pair or a group, identified by its speaker's identifier.

#include "app/Etat/ActionPiece.hpp"
#include "app/Etat/ErreurPiece.hpp"
#include "app/Etat/EtatPiece.hpp"
#include "app/Etat/GenrePiece.hpp"

#include "airplay/Contrat/IdentifiantEnceinte.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace Auralin {

struct Piece {
    // Also the room's identity in a list.
    AuralinAirPlay::IdentifiantEnceinte id;
    // None when the room is neither seen nor retained under a name.
    std::optional<std::string> nom = std::nullopt;
    GenrePiece genre = GenrePiece::autre;
    EtatPiece etat = EtatPiece::eteinte();
    // 0…1, shown on the tile; the room list always fills it, preview rooms may not.
    std::optional<double> volume = std::nullopt;
    // The last failure of a volume change on this room.
    std::optional<ErreurPiece> erreurVolume = std::nullopt;
    // Its speaker is among those seen on the network now.
    bool vue = false;
    // It waits to be switched back on by the resume at launch.
    bool aReprendre = false;

    // A preview room named `nom`, its identifier "apercu-" + the name.
    static Piece factice(const std::string& nom, GenrePiece genre, EtatPiece etat,
                         std::optional<double> volume = std::nullopt,
                         std::optional<ErreurPiece> erreurVolume = std::nullopt, bool vue = true,
                         bool aReprendre = false);

    // Always none here: the one action, opening the maker's home app for a room refused for an access
    // reason, has no Linux counterpart.
    std::optional<ActionPiece> action() const noexcept { return std::nullopt; }

    // Whether `a` is listed before `b`: by name as a file manager orders them (in the user's locale, runs of
    // digits by value, an absent name as the empty text), ties by the identifiers' plain text. A strict weak
    // order: sort room lists with std::stable_sort and it.
    static bool avant(const Piece& a, const Piece& b);

    friend bool operator==(const Piece&, const Piece&) = default;
    std::size_t hache() const noexcept;
};

} // namespace Auralin

template <> struct std::hash<Auralin::Piece> {
    std::size_t operator()(const Auralin::Piece& piece) const noexcept { return piece.hache(); }
};
