#pragma once
// The options menu's content, top to bottom: the source choice, four settings, three commands, each row with
// its check mark, note and update dot as the state gives them now. No row is ever hidden or disabled.

#include "app/Etat/EtatOuverture.hpp"
#include "app/Etat/ModeSource.hpp"
#include "app/Etat/ProblemeTouches.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Auralin {

// What the menu reads of the state and of the panel's model.
struct LecturesMenu {
    ModeSource modeSource = ModeSource::automatique();
    EtatOuverture ouverture = EtatOuverture::inactive();
    // The stored wishes.
    bool preferenceOuverture = false;
    bool reprise = false;
    bool touches = false;
    std::optional<ProblemeTouches> problemeTouches;
    bool statistiques = false;
    bool miseAJour = false;
};

struct ElementMenu {
    enum class Genre : std::uint8_t { titre, ligne, separateur };
    Genre genre = Genre::ligne;
    // Looked up in the interface language.
    std::string titre;
    bool cochee = false;
    std::optional<std::string> note;
    bool pastille = false;
    // The row's accessibility name, also the name of its action.
    std::string repere;

    friend bool operator==(const ElementMenu&, const ElementMenu&) = default;
};

std::vector<ElementMenu> elementsMenu(const LecturesMenu& lectures);

} // namespace Auralin
