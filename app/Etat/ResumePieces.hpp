#pragma once
// What the tray icon and the panel's header sum up of the rooms: the names of those on and connecting.

#include "app/Etat/Piece.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Auralin {

struct ResumePieces {
    // The names of the rooms on, then of those connecting, in the order of the rooms given.
    std::vector<std::optional<std::string>> allumees;
    std::vector<std::optional<std::string>> enConnexion;

    static ResumePieces depuis(const std::vector<Piece>& pieces);

    // No room is on: the sound plays on this computer.
    bool surCeMac() const noexcept { return allumees.empty(); }

    friend bool operator==(const ResumePieces&, const ResumePieces&) = default;
    std::size_t hache() const noexcept;
};

} // namespace Auralin

template <> struct std::hash<Auralin::ResumePieces> {
    std::size_t operator()(const Auralin::ResumePieces& resume) const noexcept { return resume.hache(); }
};
