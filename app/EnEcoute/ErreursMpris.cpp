/*
 * Turns the name of a D-Bus error from a player into a now-playing error. Each reading first
 * strips the standard prefix, then matches the short name exactly, case included. Time-out, absent
 * player and refused access become errors of their own; the rest go through the number table and
 * end as an `appleEvent` with a code.
 */
#include "app/EnEcoute/ErreursMpris.hpp"

#include <array>
#include <utility>

namespace Auralin {

namespace {
constexpr std::string_view prefixe = "org.freedesktop.DBus.Error.";

// Our own numbers, in the spirit of those the app shows elsewhere: "not handled", "bad parameter", "out of
// memory", and one for every other failure of the player.
constexpr std::array<std::pair<std::string_view, std::int32_t>, 9> codes{{
    {"UnknownMethod", codeCommandeNonGeree},
    {"UnknownInterface", codeCommandeNonGeree},
    {"UnknownObject", codeCommandeNonGeree},
    {"UnknownProperty", codeCommandeNonGeree},
    {"NotSupported", codeCommandeNonGeree},
    {"InvalidArgs", -1701},
    {"InvalidSignature", -1701},
    {"NoMemory", -108},
    {"LimitsExceeded", -108},
}};
constexpr std::int32_t codeAutreEchec = -10000;

// A name without the standard prefix gives an empty view, which equals no name compared below, so
// a player's private error name ends as `autre` with code -10000.
std::string_view court(std::string_view nom) {
    return nom.starts_with(prefixe) ? nom.substr(prefixe.size()) : std::string_view();
}
} // namespace

SensErreurMpris sensErreurMpris(std::string_view nomErreur) noexcept {
    const auto nom = court(nomErreur);
    if (nom == "NoReply" || nom == "Timeout" || nom == "TimedOut") return SensErreurMpris::delaiDepasse;
    if (nom == "ServiceUnknown" || nom == "NameHasNoOwner" || nom == "Disconnected")
        return SensErreurMpris::sansProcessus;
    if (nom == "AccessDenied") return SensErreurMpris::accesRefuse;
    return SensErreurMpris::autre;
}

std::int32_t codeErreurMpris(std::string_view nomErreur) noexcept {
    const auto nom = court(nomErreur);
    for (const auto& [erreur, code] : codes)
        if (erreur == nom) return code;
    return codeAutreEchec;
}

ErreurEnEcoute erreurEnEcoute(AppEnEcoute app, std::string_view nomErreur) noexcept {
    switch (sensErreurMpris(nomErreur)) {
    case SensErreurMpris::delaiDepasse:
        return ErreurEnEcoute::delaiDepasse(app);
    case SensErreurMpris::sansProcessus:
        return ErreurEnEcoute::appFermee(app);
    case SensErreurMpris::accesRefuse:
        return ErreurEnEcoute::autorisationRefusee(app);
    case SensErreurMpris::autre:
        break;
    }
    // Only `autre` gets here: "org.freedesktop.DBus.Error.InvalidArgs" gives -1701, for example.
    return ErreurEnEcoute::appleEvent(app, codeErreurMpris(nomErreur));
}

} // namespace Auralin
