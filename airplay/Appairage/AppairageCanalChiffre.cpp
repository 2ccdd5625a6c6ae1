/*
 * Seals outgoing bytes into length-prefixed frames and reopens incoming ones, however the
 * connection splits them. The two directions share no state: each has its own cipher object and
 * its own counter, from which the frame's nonce is made. Since the counter does not travel, frames
 * must be opened in the exact order they were sealed; a lost, repeated or swapped one fails
 * authentication. Sending keeps no bytes between calls, while receiving holds an incomplete tail
 * in enAttente_ until the rest comes.
 */
#include "airplay/Appairage/AppairageCanalChiffre.hpp"

#include "airplay/Commun/Journal.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <algorithm>
#include <string>

namespace AuralinAirPlay {

namespace {
constexpr std::size_t octetsLongueur = 2;
constexpr std::size_t octetsEtiquette = ChaCha20Poly1305::octetsEtiquette;
} // namespace

AppairageCanalChiffre::AppairageCanalChiffre(const CleSymetrique& cleSortante,
                                             const CleSymetrique& cleEntrante)
    : cleSortante_(cleSortante), cleEntrante_(cleEntrante),
      scelleur_(cleSortante.octets(), ChaCha20Poly1305::Sens::scellement),
      ouvreur_(cleEntrante.octets(), ChaCha20Poly1305::Sens::ouverture) {}

Octets AppairageCanalChiffre::chiffre(OctetsVue clair) {
    // Rounds up: 1025 clear bytes give (1025 + 1023) / 1024 = 2 frames, hence 1025 + 2 · 18 = 1061
    // bytes out. Empty input gives no frame and leaves the counter alone.
    const std::size_t trames = (clair.size() + tailleMaxBloc - 1) / tailleMaxBloc;
    Octets sortie(clair.size() + trames * surcoutTrame);
    std::size_t lu = 0;
    std::size_t ecrit = 0;
    while (lu < clair.size()) {
        const std::size_t l = std::min(tailleMaxBloc, clair.size() - lu);
        const std::span<std::uint8_t> trame(sortie.data() + ecrit, l + surcoutTrame);
        AuralinAirPlay::ecrit(trame, 0, static_cast<std::uint16_t>(l), OrdreOctets::petitBoutiste);
        if (!scelleur_.scelle(ChaCha20Poly1305::nonce(compteurSortant_), trame.first(octetsLongueur),
                              clair.subspan(lu, l), trame.subspan(octetsLongueur, l),
                              trame.last<octetsEtiquette>()))
            throw ErreurAirPlay::chiffrement("chiffrement de la trame " + std::to_string(compteurSortant_) +
                                             " impossible");
        // Must move before the next seal, and carries on across calls: two frames under one key
        // and nonce would expose their contents.
        ++compteurSortant_;
        lu += l;
        ecrit += trame.size();
    }
    Journal::detail("canal", [&] {
        return "→ " + std::to_string(clair.size()) + " octets en clair, " + std::to_string(sortie.size()) +
               " chiffrés ; compteur de trames : " + std::to_string(compteurSortant_);
    });
    return sortie;
}

Octets AppairageCanalChiffre::dechiffre(OctetsVue recu) {
    enAttente_.insert(enAttente_.end(), recu.begin(), recu.end());
    Octets sortie;
    std::size_t consomme = 0;
    // Frames opened before a refused one are gone for good: only the refused frame stays pending.
    auto compacte = [&] {
        enAttente_.erase(enAttente_.begin(), enAttente_.begin() + static_cast<std::ptrdiff_t>(consomme));
    };
    while (true) {
        const OctetsVue reste = OctetsVue(enAttente_).subspan(consomme);
        const auto l = lit<std::uint16_t>(reste, 0, OrdreOctets::petitBoutiste);
        // For L = 100 a frame takes 118 bytes, so 117 pending bytes wait for the next call. L = 0
        // is a valid 18-byte frame: it adds no clear byte but still advances the counter.
        if (!l || reste.size() < *l + surcoutTrame) break;
        const OctetsVue trame = reste.first(*l + surcoutTrame);
        const std::size_t dejaClair = sortie.size();
        sortie.resize(dejaClair + *l);
        const auto resultat =
            ouvreur_.ouvre(ChaCha20Poly1305::nonce(compteurEntrant_), trame.first(octetsLongueur),
                           trame.subspan(octetsLongueur, *l), trame.last<octetsEtiquette>(),
                           std::span(sortie).subspan(dejaClair));
        if (resultat != ChaCha20Poly1305::Ouverture::reussie) {
            // The frames before this one have already advanced the counter; left in the buffer,
            // they would be tried again under the wrong nonces.
            compacte();
            throw ErreurAirPlay::chiffrement("trame " + std::to_string(compteurEntrant_) + " refusée (" +
                                             std::to_string(*l) + " octets) : étiquette fausse");
        }
        ++compteurEntrant_;
        consomme += trame.size();
    }
    // Erasing waits until the loop is over because reste and trame are views into enAttente_.
    if (consomme > 0) compacte();
    Journal::detail("canal", [&] {
        return "← " + std::to_string(recu.size()) + " octets reçus, " + std::to_string(sortie.size()) +
               " en clair, " + std::to_string(enAttente_.size()) +
               " en attente d'une trame entière ; compteur de trames : " + std::to_string(compteurEntrant_);
    });
    return sortie;
}

} // namespace AuralinAirPlay
