#pragma once
// The panel's own small drawings: room kinds, transport buttons, warning, check mark and a few more. Each is
// an SVG file of the program's resources named after its name ("homepod.svg"…).

#include <array>
#include <optional>
#include <string_view>

namespace Auralin {

enum class Icone { homepod, homepod2, speaker, laptop, dots, bars, warn, pause, next, play, check };

// Every drawing, in declaration order.
inline constexpr std::array<Icone, 11> toutesLesIcones{Icone::homepod, Icone::homepod2, Icone::speaker,
                                                       Icone::laptop,  Icone::dots,     Icone::bars,
                                                       Icone::warn,    Icone::pause,    Icone::next,
                                                       Icone::play,    Icone::check};

std::string_view nom(Icone icone);

// The drawing of exactly that name (case counts); none for any other text.
std::optional<Icone> iconeNommee(std::string_view nom);

// Only the warning keeps its own colours; every other drawing takes the colour of the text around it.
inline bool estModele(Icone icone) { return icone != Icone::warn; }

} // namespace Auralin
