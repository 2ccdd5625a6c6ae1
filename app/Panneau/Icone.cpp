/*
 * Maps each drawing to its resource name and back. The reverse lookup compares the text with each
 * name in turn, so a new drawing needs both its case and its place in the list.
 */
#include "app/Panneau/Icone.hpp"

namespace Auralin {

std::string_view nom(Icone icone) {
    switch (icone) {
    case Icone::homepod:
        return "homepod";
    case Icone::homepod2:
        return "homepod2";
    case Icone::speaker:
        return "speaker";
    case Icone::laptop:
        return "laptop";
    case Icone::dots:
        return "dots";
    case Icone::bars:
        return "bars";
    case Icone::warn:
        return "warn";
    case Icone::pause:
        return "pause";
    case Icone::next:
        return "next";
    case Icone::play:
        return "play";
    case Icone::check:
        return "check";
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::optional<Icone> iconeNommee(std::string_view texte) {
    for (Icone icone : toutesLesIcones)
        if (nom(icone) == texte)
            return icone;
    return std::nullopt;
}

} // namespace Auralin
