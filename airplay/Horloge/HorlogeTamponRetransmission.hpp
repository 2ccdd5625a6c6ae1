#pragma once
// The last audio packets of one stream, kept to be sent again when the speaker misses some. The stream
// stores each packet as it sends it; the session's control reader hands every datagram it receives to
// `traite`, and no report means that the datagram was no resend request for us.
//
// Only the speaker the stream plays to is answered: anyone else could use the store to reflect a flood of
// audio towards a third party, or to fetch a stream it was never sent. Requests from other hosts are
// counted and dropped, one request gets at most `maxParDemande` packets, and request records are limited to
// one per `intervalleJournal`; what a burst of requests left out is said at the end of its interval, or when
// the store goes, so that the log shows the whole count even when the speaker stops asking.
//
// 1024 slots allocated once, indexed by sequence number modulo 1024; only the last 1000 packets stored
// count as kept, so a slot is never read while it is being reused.

#include "airplay/Commun/Octets.hpp"
#include "airplay/Transport/SocketUDP.hpp"
#include "airplay/Horloge/HorlogeBilanRetransmission.hpp"
#include "fondation/LimiteurJournal.hpp"

#include <asio/any_io_executor.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace AuralinAirPlay {

class HorlogeTamponRetransmission {
public:
    static constexpr std::size_t capacite = 1000;
    static constexpr std::size_t tailleMaxPaquet = 1532;
    // About two seconds of audio: more than a speaker's gap ever asks for.
    static constexpr std::uint16_t maxParDemande = 256;
    // Request records: at most one per interval, the first always written.
    static constexpr Auralin::Duree intervalleJournal = std::chrono::seconds(1);

    // Sends one answer: true when sent, false when the socket had no room; may throw ErreurAirPlay.
    using Envoi = std::function<bool(OctetsVue reponse, const AdresseUDP& vers)>;

    // `hoteServi`: the speaker's host, compared with a request's sender in canonical form
    // (AdresseUDP::hoteCanonique), so that an IPv4-mapped IPv6 sender is its IPv4 host. The closing line of
    // a burst of request records is written on `executeur`.
    HorlogeTamponRetransmission(std::string hoteServi, asio::any_io_executor executeur);
    HorlogeTamponRetransmission(const HorlogeTamponRetransmission&) = delete;
    HorlogeTamponRetransmission& operator=(const HorlogeTamponRetransmission&) = delete;

    // Keeps one sent packet under its sequence number; false (and counted) when empty or too large.
    bool garde(OctetsVue paquet, std::uint16_t numero) noexcept;
    // The packet kept under a sequence number, without the answer's prefix.
    std::optional<Octets> paquet(std::uint16_t numero) const;

    std::optional<HorlogeBilanRetransmission> traite(OctetsVue donnee, const AdresseUDP& de, const Envoi& envoi);
    std::optional<HorlogeBilanRetransmission> traite(const DatagrammeUDP& datagramme, SocketUDP& via);

    // Forgets every packet; the counters keep their values.
    void vide() noexcept;

    // In canonical form.
    const std::string& hoteServi() const noexcept { return hoteServi_; }
    std::uint64_t ecrits() const;
    std::int64_t refuses() const;
    // Requests dropped because they did not come from the speaker served.
    std::int64_t demandesEtrangeres() const;

private:
    static constexpr std::size_t emplacements = 1024;
    static constexpr std::size_t tailleEntete = 4;
    static constexpr std::size_t tailleEmplacement = tailleEntete + tailleMaxPaquet;

    // One packet found for a request.
    struct Present {
        std::uint16_t numero;
        std::size_t emplacement;
        std::uint64_t rang;
        std::uint16_t decalage;
    };

    // Under the lock: whether slot `i` still holds a packet young enough to be answered.
    bool estGarde(std::size_t i) const noexcept;
    // The answer (prefix and packet) of a slot, if it still holds the packet seen at rank `rang`.
    std::optional<Octets> reponse(const Present& present) const;

    const std::string hoteServi_;
    mutable std::mutex verrou_;
    std::vector<std::uint8_t> octets_;
    std::array<std::uint16_t, emplacements> numeros_{};
    std::array<std::uint16_t, emplacements> longueurs_{};
    // The value of ecrits_ just after the slot was written; 0 for an empty slot.
    std::array<std::uint64_t, emplacements> rangs_{};
    std::uint64_t ecrits_ = 0;
    std::int64_t refuses_ = 0;
    std::int64_t demandesEtrangeres_ = 0;
    Auralin::LimiteurJournal journal_;
};

} // namespace AuralinAirPlay
