/*
 * Gives libavutil's text for a negative status; zero, the positive four-character codes and
 * unknown numbers give none.
 */
#include "plateforme/StatutAudio.hpp"

extern "C" {
#include <libavutil/error.h>
}

namespace AuralinPlateforme {

std::optional<std::string> explicationStatut(StatutAudio statut) {
    char texte[AV_ERROR_MAX_STRING_SIZE];
    if (statut >= 0 || av_strerror(statut, texte, sizeof texte) < 0) return std::nullopt;
    return texte;
}

} // namespace AuralinPlateforme
