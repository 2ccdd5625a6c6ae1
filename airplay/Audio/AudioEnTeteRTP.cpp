/*
 * Reads and writes the 12-byte RTP header in network byte order. Reading accepts a single form,
 * with only the marker, sequence number, timestamp and SSRC free to vary, so a header written here
 * reads back equal.
 */
#include "airplay/Audio/AudioEnTeteRTP.hpp"

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/Nombres.hpp"

#include <fmt/format.h>

namespace AuralinAirPlay {

namespace {
constexpr auto ordreRTP = OrdreOctets::grosBoutiste;
constexpr std::uint8_t bitMarqueur = 0x80;
} // namespace

AudioEnTeteRTP AudioEnTeteRTP::lisant(OctetsVue paquet) {
    if (static_cast<std::int64_t>(paquet.size()) < taille)
        throw ErreurAirPlay::messageIllisible("paquet audio de " + Auralin::texteEntier(static_cast<std::int64_t>(paquet.size())) +
                                              " octets, en-tête RTP de 12 attendu");
    const std::uint8_t premier = paquet[0];
    const std::uint8_t second = paquet[1];
    // The first byte must match exactly, while the marker bit is masked out of the second: 80 60
    // and 80 e0 both pass, the latter with the marker set, since e0 without its top bit is 60.
    if (premier != octetVersion || (second & ~bitMarqueur) != typeCharge)
        throw ErreurAirPlay::messageIllisible(fmt::format("en-tête RTP inattendu : {:02x} {:02x}", premier, second));
    return {.marqueur = (second & bitMarqueur) != 0,
            .numeroSequence = *lit<std::uint16_t>(paquet, 2, ordreRTP),
            .horodatage = *lit<std::uint32_t>(paquet, 4, ordreRTP),
            .ssrc = *lit<std::uint32_t>(paquet, 8, ordreRTP)};
}

void AudioEnTeteRTP::ajoute(Octets& donnee) const {
    donnee.push_back(octetVersion);
    donnee.push_back(marqueur ? static_cast<std::uint8_t>(typeCharge | bitMarqueur) : typeCharge);
    // The qualified name is required, because inside this method the member of the same name hides
    // the free function.
    AuralinAirPlay::ajoute(donnee, numeroSequence, ordreRTP);
    AuralinAirPlay::ajoute(donnee, horodatage, ordreRTP);
    AuralinAirPlay::ajoute(donnee, ssrc, ordreRTP);
}

Octets AudioEnTeteRTP::donneesAuthentifiees() const {
    Octets donnee(8, 0);
    // Same order and byte order as the header itself, so these 8 bytes equal the ones a receiver
    // slices straight out of the packet.
    ecrit(std::span(donnee), 0, horodatage, ordreRTP);
    ecrit(std::span(donnee), 4, ssrc, ordreRTP);
    return donnee;
}

} // namespace AuralinAirPlay
