#pragma once
// The "Open at login" row of the options menu: its check mark and its note, from the login item's state.
// A click asks for the opposite of the check mark shown, so that a failed registration is retried from the
// unchecked row and a failed removal from the checked one.

#include "app/Etat/EtatOuverture.hpp"

#include <optional>
#include <string>

namespace Auralin {

struct LigneOuverture {
    bool cochee = false;
    // Looked up in the interface language.
    std::optional<std::string> note;

    // `preference` is the stored wish, which only an unknown system state falls back on.
    static LigneOuverture de(const EtatOuverture& ouverture, bool preference);

    friend bool operator==(const LigneOuverture&, const LigneOuverture&) = default;
};

} // namespace Auralin
