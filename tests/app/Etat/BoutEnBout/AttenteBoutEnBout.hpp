#pragma once
// What the state's end-to-end tests share: a bounded wait in real time on the main executor, a room as the
// state lists it, and the log lines as one text for the test's record and its failure messages.

#include "app/Etat/Etat.hpp"

#include "fondation/Sommeil.hpp"

#include <asio/awaitable.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace AuralinTests {

// Waits until `condition` holds (`limite` at most, a guard against hangs), looking every 50 ms.
inline asio::awaitable<bool> attends(std::function<bool()> condition,
                                     std::chrono::seconds limite = std::chrono::seconds(20)) {
    using namespace std::chrono_literals;
    for (auto attendu = 0ms; attendu < limite; attendu += 50ms) {
        if (condition()) co_return true;
        co_await Auralin::dors(50ms);
    }
    co_return condition();
}

inline std::optional<Auralin::Piece> pieceDe(const Auralin::Etat& etat, const AuralinAirPlay::IdentifiantEnceinte& id) {
    const auto pieces = etat.pieces();
    const auto trouvee =
        std::find_if(pieces.begin(), pieces.end(), [&](const Auralin::Piece& piece) { return piece.id == id; });
    if (trouvee == pieces.end()) return std::nullopt;
    return *trouvee;
}

// Whether the room is seen and in that state.
inline bool dans(const Auralin::Etat& etat, const AuralinAirPlay::IdentifiantEnceinte& id,
                 Auralin::EtatPiece::Cas cas) {
    const auto piece = pieceDe(etat, id);
    return piece && piece->vue && piece->etat.cas() == cas;
}

inline std::string texteJournal(const std::vector<std::string>& lignes) {
    std::string texte;
    for (const auto& ligne : lignes)
        texte += ligne + "\n";
    return texte;
}

inline bool uneLigneCommencePar(const std::vector<std::string>& lignes, const std::string& debut) {
    return std::any_of(lignes.begin(), lignes.end(), [&](const std::string& ligne) { return ligne.starts_with(debut); });
}

} // namespace AuralinTests
