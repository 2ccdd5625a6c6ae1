#pragma once
// The panel's windows by name. The accessibility names of the panel's elements start with "panneau": the
// panel's own elements "panneau.<element>", those of another window "panneau.<window>.<element>".

#include <optional>
#include <string>
#include <string_view>

namespace Auralin {

enum class FenetreRepere { panneau, menu, premierLancement, mentions, misesAJour, indicateur };

// The case's name: "panneau", "menu", "premierLancement"…
std::string_view valeurBrute(FenetreRepere fenetre) noexcept;
// Exact, case-sensitive.
std::optional<FenetreRepere> fenetreRepereDepuis(std::string_view texte) noexcept;
// The window's own accessibility name: "panneau" for the panel, "panneau.<name>" for the others.
std::string repere(FenetreRepere fenetre);

} // namespace Auralin
