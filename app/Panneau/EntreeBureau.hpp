#pragma once
// What the panel reads of an application's desktop entry (a ".desktop" file, written by whoever installed
// the application): the name of its icon.

#include <optional>
#include <string>
#include <string_view>

namespace Auralin::EntreeBureau {

// The value of the "Icon" key of the "[Desktop Entry]" group (not of a localised "Icon[fr]" key nor of an
// action's group), without the blanks around it; none when the key is missing or empty. Any text is accepted:
// lines that do not parse are skipped.
std::optional<std::string> icone(std::string_view texte);

} // namespace Auralin::EntreeBureau
