/*
 * Converts an ALAC configuration between three forms: the 24-byte big-endian cookie, the struct,
 * and decimal text. Parsing first settles where the 24 bytes start, directly or through a walk
 * over atoms, then reads the fields in sequence; writing emits the same fields in the same
 * sequence, so the two directions must change together. The text form and the comparison share one
 * ordered table of named values.
 */
#include "airplay/Audio/AudioConfigurationALAC.hpp"

#include "airplay/Commun/LecteurOctets.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/Nombres.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace AuralinAirPlay {

namespace {

constexpr auto ordreALAC = OrdreOctets::grosBoutiste;
constexpr std::uint32_t typeAlac = 0x616C6163; // "alac"
// Size, type, version and flags, then the configuration.
constexpr std::int64_t debutDansAtome = 12;
// 12 + 24 = 36 bytes, the least an atom must declare, and the cookie must still hold, for a full
// configuration to fit.
constexpr std::int64_t tailleAtomeMinimale = debutDansAtome + AudioConfigurationALAC::taille;
constexpr std::int64_t tailleEnTeteAtome = 8;

// The position of the 24 configuration bytes inside an atom chain, or none.
std::optional<std::int64_t> chercheAtome(OctetsVue cookie) {
    const auto fin = static_cast<std::int64_t>(cookie.size());
    std::int64_t position = 0;
    for (;;) {
        const auto taille = lit<std::uint32_t>(cookie, position, ordreALAC);
        const auto type = lit<std::uint32_t>(cookie, position + 4, ordreALAC);
        // The way out of the loop when the chain is exhausted: a size or type that no longer fits
        // in the cookie reads as nothing.
        if (!taille || !type) return std::nullopt;
        // In a 48-byte cookie made of a 12-byte atom and then a 36-byte "alac" atom, position goes
        // from 0 to 12 and the result is 12 + 12 = 24, which leaves exactly 24 bytes. An atom that
        // declares enough but is cut short by the end of the cookie is stepped over, and the next
        // read then ends the search.
        if (*type == typeAlac && *taille >= tailleAtomeMinimale) {
            if (fin - position >= tailleAtomeMinimale) return position + debutDansAtome;
        } else if (*taille < tailleEnTeteAtome) {
            // A size below 8 cannot even cover the size and type fields. Refusing it means each
            // step advances by at least 8 bytes, so a declared size of 0 cannot loop forever.
            return std::nullopt;
        }
        position += *taille;
    }
}

// The fields in order, each with its name, as unsigned values.
std::array<std::pair<std::string_view, std::uint32_t>, 11> champs(const AudioConfigurationALAC& c) {
    // This order is the order of the numbers in the "fmtp" text, so moving an entry changes what
    // is announced. The 8-bit fields are widened here and therefore print as numbers, not
    // characters.
    return {{{"frameLength", c.frameLength},
             {"compatibleVersion", c.compatibleVersion},
             {"bitDepth", c.bitDepth},
             {"pb", c.pb},
             {"mb", c.mb},
             {"kb", c.kb},
             {"numChannels", c.numChannels},
             {"maxRun", c.maxRun},
             {"maxFrameBytes", c.maxFrameBytes},
             {"avgBitRate", c.avgBitRate},
             {"sampleRate", c.sampleRate}}};
}

} // namespace

const AudioConfigurationALAC& AudioConfigurationALAC::attendue() noexcept {
    // Positional initialisation, so it follows the declaration order of the fields: 352 frames per
    // packet, 16 bits, 2 channels, 44100 Hz. Its text form is "352 0 16 40 10 14 2 255 0 0 44100".
    static const AudioConfigurationALAC configuration{352, 0, 16, 40, 10, 14, 2, 255, 0, 0, 44100};
    return configuration;
}

AudioConfigurationALAC AudioConfigurationALAC::depuisCookie(OctetsVue cookie) {
    std::int64_t debut = 0;
    // The size alone decides: 24 bytes are read from offset 0 with no search for an atom.
    if (static_cast<std::int64_t>(cookie.size()) != taille) {
        const auto trouve = chercheAtome(cookie);
        if (!trouve)
            throw ErreurAirPlay::audio("cookie ALAC illisible (" + Auralin::texteEntier(static_cast<std::int64_t>(cookie.size())) +
                                       " octets)");
        debut = *trouve;
    }
    // The subspan stays inside the cookie, since the search returns a position only when 24 bytes
    // follow it. The reads below consume it in sequence, 4 + 6 × 1 + 2 + 3 × 4 = 24 bytes, so
    // their order and widths are the format itself.
    LecteurOctets lecteur(cookie.subspan(static_cast<std::size_t>(debut), taille));
    AudioConfigurationALAC c;
    c.frameLength = lecteur.lit<std::uint32_t>(ordreALAC);
    c.compatibleVersion = lecteur.lit<std::uint8_t>(ordreALAC);
    c.bitDepth = lecteur.lit<std::uint8_t>(ordreALAC);
    c.pb = lecteur.lit<std::uint8_t>(ordreALAC);
    c.mb = lecteur.lit<std::uint8_t>(ordreALAC);
    c.kb = lecteur.lit<std::uint8_t>(ordreALAC);
    c.numChannels = lecteur.lit<std::uint8_t>(ordreALAC);
    c.maxRun = lecteur.lit<std::uint16_t>(ordreALAC);
    c.maxFrameBytes = lecteur.lit<std::uint32_t>(ordreALAC);
    c.avgBitRate = lecteur.lit<std::uint32_t>(ordreALAC);
    c.sampleRate = lecteur.lit<std::uint32_t>(ordreALAC);
    return c;
}

Octets AudioConfigurationALAC::cookie() const {
    Octets donnee;
    donnee.reserve(taille);
    ajoute(donnee, frameLength, ordreALAC);
    for (const std::uint8_t octet : {compatibleVersion, bitDepth, pb, mb, kb, numChannels}) ajoute(donnee, octet, ordreALAC);
    ajoute(donnee, maxRun, ordreALAC);
    ajoute(donnee, maxFrameBytes, ordreALAC);
    ajoute(donnee, avgBitRate, ordreALAC);
    ajoute(donnee, sampleRate, ordreALAC);
    return donnee;
}

std::string AudioConfigurationALAC::fmtp() const {
    std::string texte;
    for (const auto& [nom, valeur] : champs(*this)) {
        if (!texte.empty()) texte += ' ';
        texte += Auralin::texteEntier(valeur);
    }
    return texte;
}

std::vector<std::string> AudioConfigurationALAC::ecarts(const AudioConfigurationALAC& autre) const {
    std::vector<std::string> lignes;
    const auto miens = champs(*this);
    const auto siens = champs(autre);
    // Both tables come from the same function, so an index names the same field on each side. This
    // object's value is written first and the other's after "au lieu de".
    for (std::size_t i = 0; i < miens.size(); ++i)
        if (miens[i].second != siens[i].second)
            lignes.push_back(std::string(miens[i].first) + ' ' + Auralin::texteEntier(miens[i].second) + " au lieu de " +
                             Auralin::texteEntier(siens[i].second));
    return lignes;
}

} // namespace AuralinAirPlay
