/*
 * Decides which announced formats count. One origin is chosen first, then each known format is
 * tested against that origin alone, so AirPlay 1 codecs never top up the device information. The
 * origin's text form is written and read through a single table.
 */
#include "airplay/Decouverte/DecouverteFormats.hpp"

#include "fondation/Contient.hpp"
#include "fondation/Hachage.hpp"

#include <array>
#include <utility>

namespace AuralinAirPlay {
namespace {

using Auralin::contient;

constexpr std::array<std::pair<DecouverteFormats::Source, std::string_view>, 3> nomsSources{{
    {DecouverteFormats::Source::info, "info"},
    {DecouverteFormats::Source::raop, "raop"},
    {DecouverteFormats::Source::aucune, "aucune"},
}};

} // namespace

DecouverteFormats::Source DecouverteFormats::source() const noexcept {
    // A mask of 0 with an empty extended list says nothing, so the codec list gets its turn.
    if ((masqueInfo && *masqueInfo != 0) || !bitsEtendusInfo.empty()) return Source::info;
    if (!codecsRaop.empty()) return Source::raop;
    return Source::aucune;
}

std::vector<DecouverteFormatAudio> DecouverteFormats::retenus() const {
    std::vector<DecouverteFormatAudio> formats;
    const auto origine = source();
    // With a mask of 0x40000 (bit 18) and an extended list holding 22, the result is alac then
    // aacLC. Numbers that match no known format are ignored, so the result can be empty even when
    // an origin was found.
    for (const auto format : FormatAudio::tous) {
        const bool retenu =
            origine == Source::info
                ? (masqueInfo.value_or(0) & FormatAudio::masque(format)) != 0 ||
                      contient(bitsEtendusInfo, FormatAudio::bit(format))
                : origine == Source::raop && contient(codecsRaop, FormatAudio::codecRaop(format));
        if (retenu) formats.push_back(format);
    }
    return formats;
}

bool DecouverteFormats::accepte(DecouverteFormatAudio format) const {
    const auto formats = retenus();
    return contient(formats, format);
}

std::size_t DecouverteFormats::hache() const noexcept {
    Auralin::Hacheur hacheur;
    hacheur.ajoute(masqueInfo.has_value()).ajoute(masqueInfo.value_or(0));
    for (const auto liste : {&bitsEtendusInfo, &codecsRaop}) {
        // The size goes in before the values so that {1}, {2} and {1, 2}, {} do not feed the same
        // sequence.
        hacheur.ajoute(liste->size());
        for (const auto valeur : *liste)
            hacheur.ajoute(valeur);
    }
    return hacheur.valeur();
}

std::string_view valeurBrute(DecouverteFormats::Source source) noexcept {
    for (const auto& [cas, nom] : nomsSources)
        if (cas == source) return nom;
    return "";
}

std::optional<DecouverteFormats::Source> sourceDepuisValeurBrute(std::string_view texte) noexcept {
    for (const auto& [cas, nom] : nomsSources)
        if (nom == texte) return cas;
    return std::nullopt;
}

} // namespace AuralinAirPlay
