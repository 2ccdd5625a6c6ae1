/*
 * Keeps copies of recent packets and sends them again when the served speaker asks. garde() stores
 * each packet in a slot chosen by its number, behind a ready-made reply head. traite() lists the
 * matching slots under the lock, then copies them one by one and sends each copy with the lock
 * released. Every write gets an increasing rank, which shows whether a slot is recent enough to
 * serve and whether it was rewritten since it was listed.
 */
#include "airplay/Horloge/HorlogeTamponRetransmission.hpp"

#include "airplay/Commun/Journal.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace AuralinAirPlay {

namespace {

std::string resume(const HorlogeBilanRetransmission& b, const AdresseUDP& de) {
    const auto& d = b.demande;
    std::string texte = "demande n°" + std::to_string(d.sequence) + " de " + de.description() + " : à partir de " +
                        std::to_string(d.premier) + ", " + std::to_string(d.nombre) + " paquet(s) → " +
                        std::to_string(b.renvoyes.size()) + " renvoyé(s), " + std::to_string(b.absents) +
                        " absent(s)";
    if (b.nonPartis > 0) texte += ", " + std::to_string(b.nonPartis) + " non parti(s) (file d'envoi pleine)";
    if (b.echecs > 0) texte += ", " + std::to_string(b.echecs) + " envoi(s) en échec";
    // Packets asked for beyond the limit are included in the absent count, so this note explains a
    // high figure.
    if (d.nombre > HorlogeTamponRetransmission::maxParDemande)
        texte += ", limitée à " + std::to_string(HorlogeTamponRetransmission::maxParDemande) + " paquets";
    return texte;
}

} // namespace

// The slot storage gets its full size here, so garde(), which is noexcept, only has to copy into
// it. The callback holds its own copy of the host name.
HorlogeTamponRetransmission::HorlogeTamponRetransmission(std::string hoteServi, asio::any_io_executor executeur)
    : hoteServi_(AdresseUDP::hoteCanonique(hoteServi)), octets_(emplacements * tailleEmplacement),
      journal_(intervalleJournal, std::move(executeur), [hote = hoteServi_](std::int64_t omis) {
          Journal::info("retransmission",
                        [&] { return "demandes de " + hote + " : " + Auralin::LimiteurJournal::texteOmis(omis); });
      }) {}

bool HorlogeTamponRetransmission::garde(OctetsVue paquet, std::uint16_t numero) noexcept {
    std::lock_guard garde(verrou_);
    // A larger packet would run over into the next slot. A refusal leaves the slot's previous
    // packet in place.
    if (paquet.empty() || paquet.size() > tailleMaxPaquet) {
        ++refuses_;
        return false;
    }
    // The mask keeps the low bits, which is a modulo only while `emplacements` is a power of two.
    // With 8 slots, 13 and 21 would both fall in slot 5, the later replacing the earlier.
    const std::size_t i = numero & (emplacements - 1);
    const std::span emplacement(octets_.data() + i * tailleEmplacement, tailleEmplacement);
    // The head is stored with the packet so that reponse() can copy both in one piece.
    emplacement[0] = 0x80;
    emplacement[1] = 0xD6;
    ecrit(emplacement, 2, numero, OrdreOctets::grosBoutiste);
    std::memcpy(emplacement.data() + tailleEntete, paquet.data(), paquet.size());
    // Incremented before it serves as the rank: the first packet gets 1, leaving 0 to mark an
    // empty slot.
    ++ecrits_;
    numeros_[i] = numero;
    longueurs_[i] = static_cast<std::uint16_t>(paquet.size());
    rangs_[i] = ecrits_;
    return true;
}

bool HorlogeTamponRetransmission::estGarde(std::size_t i) const noexcept {
    // Holds for the last `capacite` writes: with a capacity of 4 and 10 writes, ranks 7 to 10 pass
    // and 6 does not. Without the zero test, empty slots would pass during the first writes. The
    // caller must hold the lock.
    return rangs_[i] != 0 && ecrits_ - rangs_[i] < capacite;
}

std::optional<Octets> HorlogeTamponRetransmission::paquet(std::uint16_t numero) const {
    // Allocated before the lock is taken, so that garde() is not held up by it.
    Octets copie(tailleMaxPaquet);
    const std::size_t i = numero & (emplacements - 1);
    {
        std::lock_guard garde(verrou_);
        // The number is compared too, since the slot may hold another packet with the same low
        // bits.
        if (!estGarde(i) || numeros_[i] != numero) return std::nullopt;
        std::memcpy(copie.data(), octets_.data() + i * tailleEmplacement + tailleEntete, longueurs_[i]);
        copie.resize(longueurs_[i]);
    }
    return copie;
}

std::optional<Octets> HorlogeTamponRetransmission::reponse(const Present& present) const {
    Octets copie(tailleEmplacement);
    const std::size_t i = present.emplacement;
    std::lock_guard garde(verrou_);
    // Compares the rank, not the number: a slot rewritten under the same number, as after a wrap,
    // is also recognised as changed.
    if (!estGarde(i) || rangs_[i] != present.rang) return std::nullopt;
    const std::size_t taille = tailleEntete + longueurs_[i];
    std::memcpy(copie.data(), octets_.data() + i * tailleEmplacement, taille);
    copie.resize(taille);
    return copie;
}

std::optional<HorlogeBilanRetransmission> HorlogeTamponRetransmission::traite(OctetsVue donnee, const AdresseUDP& de,
                                                                              const Envoi& envoi) {
    const auto demande = HorlogeDemandeRetransmission::lecture(donnee);
    if (!demande) return std::nullopt;
    if (AdresseUDP::hoteCanonique(de.hote()) != hoteServi_) {
        std::int64_t etrangeres = 0;
        {
            std::lock_guard garde(verrou_);
            etrangeres = ++demandesEtrangeres_;
        }
        // The first one says why; the others are only counted, so that a flood cannot fill the log.
        if (etrangeres == 1)
            Journal::info("retransmission", [&] {
                return "demande de renvoi de " + de.description() + " ignorée : seule l'enceinte " + hoteServi_ +
                       " est servie";
            });
        return std::nullopt;
    }

    HorlogeBilanRetransmission bilan;
    bilan.demande = *demande;
    // Only the search is bounded; the report keeps the request as received.
    const HorlogeDemandeRetransmission bornee{demande->sequence, demande->premier,
                                              std::min(demande->nombre, maxParDemande)};
    std::vector<Present> presents;
    // Room for every slot, so the scan under the lock does not allocate.
    presents.reserve(emplacements);
    {
        std::lock_guard garde(verrou_);
        // Walks the slots rather than the requested numbers, so the work is the same for any
        // request and no slot is listed twice.
        for (std::size_t i = 0; i < emplacements; ++i) {
            // The offset is cut to 16 bits to survive the wrap: from 65534, packet 1 gives 1 -
            // 65534 = -65533, which becomes 3, after 65535 (1) and 0 (2).
            if (estGarde(i) && bornee.contient(numeros_[i]))
                presents.push_back({numeros_[i], i, rangs_[i], static_cast<std::uint16_t>(numeros_[i] - bornee.premier)});
        }
    }
    // In request order, also across the 65535 to 0 wrap.
    std::stable_sort(presents.begin(), presents.end(),
                     [](const Present& a, const Present& b) { return a.decalage < b.decalage; });

    // The lock is free here: reponse() takes it for each copy, and a slow send does not block
    // garde().
    for (const Present& present : presents) {
        // A slot overwritten since the scan is skipped: its packet is no longer the one asked for.
        const auto copie = reponse(present);
        if (!copie) continue;
        // Recorded before the send, so this list also includes packets that then fail or find the
        // queue full; those two counts are part of it, not added to it.
        bilan.renvoyes.push_back(present.numero);
        try {
            if (!envoi(*copie, de)) ++bilan.nonPartis;
        } catch (const ErreurAirPlay& e) {
            // One failed send does not end the loop; the remaining packets are still tried, and
            // the report keeps the last error.
            ++bilan.echecs;
            bilan.derniereErreur = e;
            Journal::detail("retransmission", [&] {
                return "renvoi de " + std::to_string(present.numero) + " vers " + de.description() +
                       " en échec : " + e.detailOuDescription();
            });
        }
    }
    // Measured against the full request: 10 asked and 7 copied give 3 absent, even if 2 of the 7
    // sends failed.
    bilan.absents = demande->nombre - static_cast<std::int64_t>(bilan.renvoyes.size());
    std::optional<std::int64_t> omis;
    {
        std::lock_guard garde(verrou_);
        omis = journal_.autorise(Auralin::HorlogeContinue::now());
    }
    if (omis) Journal::info("retransmission", [&] { return resume(bilan, de) + Auralin::LimiteurJournal::suffixe(*omis); });
    return bilan;
}

std::optional<HorlogeBilanRetransmission> HorlogeTamponRetransmission::traite(const DatagrammeUDP& datagramme,
                                                                              SocketUDP& via) {
    return traite(datagramme.donnee, datagramme.expediteur,
                  [&via](OctetsVue reponse, const AdresseUDP& vers) { return via.envoie(reponse, vers); });
}

void HorlogeTamponRetransmission::vide() noexcept {
    std::lock_guard garde(verrou_);
    // Clearing the ranks is enough, as estGarde() then rejects each slot whatever bytes remain.
    // `ecrits_` is not reset, so a rank listed earlier by traite() cannot match a packet stored
    // afterwards.
    rangs_.fill(0);
}

std::uint64_t HorlogeTamponRetransmission::ecrits() const {
    std::lock_guard garde(verrou_);
    return ecrits_;
}

std::int64_t HorlogeTamponRetransmission::refuses() const {
    std::lock_guard garde(verrou_);
    return refuses_;
}

std::int64_t HorlogeTamponRetransmission::demandesEtrangeres() const {
    std::lock_guard garde(verrou_);
    return demandesEtrangeres_;
}

} // namespace AuralinAirPlay
