#pragma once
// Tells one speaker, once a second, which RTP timestamp plays at which NTP time on the group's clock and
// which one is being sent meanwhile. A first packet leaves at once on start; until one actually leaves,
// every packet keeps the "first" flag. The ticks follow absolute deadlines one period apart, so a late
// tick does not push the later ones back; ticks missed while the machine slept coalesce into one.
//
// A start or a stop advances a generation number: a tick of a replaced or stopped run sends nothing.
// One mutex covers a whole start or tick, the send included (the socket takes its own lock inside).

#include "airplay/Transport/SocketUDP.hpp"
#include "airplay/Horloge/HorlogeBilanSynchro.hpp"
#include "airplay/Horloge/HorlogeCommune.hpp"

#include "fondation/TacheRelancable.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace AuralinAirPlay {

class HorlogeEmetteurSynchro : public std::enable_shared_from_this<HorlogeEmetteurSynchro> {
public:
    static constexpr Auralin::Duree periode = std::chrono::seconds(1);

    // The ticks run on their own strand of `executeur`. Stopped, with an empty report.
    static std::shared_ptr<HorlogeEmetteurSynchro> cree(asio::any_io_executor executeur,
                                                        std::shared_ptr<SocketUDP> socket, AdresseUDP destination,
                                                        std::shared_ptr<const HorlogeCommune> horloge);
    ~HorlogeEmetteurSynchro();
    HorlogeEmetteurSynchro(const HorlogeEmetteurSynchro&) = delete;
    HorlogeEmetteurSynchro& operator=(const HorlogeEmetteurSynchro&) = delete;

    // (Re)starts: sends a first packet now and ticks a period after it. The packet when the socket took
    // it. A closed socket starts nothing.
    std::optional<HorlogePaquetSynchro> demarre();
    void arrete();

    bool estActif() const;
    HorlogeBilanSynchro bilan() const;
    const std::shared_ptr<SocketUDP>& socket() const noexcept { return socket_; }
    const AdresseUDP& destination() const noexcept { return destination_; }
    const std::shared_ptr<const HorlogeCommune>& horloge() const noexcept { return horloge_; }

    // The deadline that follows `precedente` when the timer is armed at `maintenant`: one period on, or the
    // first deadline of the same cadence after `maintenant` when that one has already passed.
    static Auralin::Instant echeanceSuivante(Auralin::Instant precedente, Auralin::Instant maintenant) noexcept;

private:
    HorlogeEmetteurSynchro(asio::any_io_executor executeur, std::shared_ptr<SocketUDP> socket, AdresseUDP destination,
                           std::shared_ptr<const HorlogeCommune> horloge);

    // What one send gave: the packet when it left, nothing and no error when the socket had no room.
    struct Issue {
        std::optional<HorlogePaquetSynchro> parti;
        std::optional<ErreurAirPlay> erreur;
        bool socketFermee() const noexcept { return erreur && erreur->cas() == ErreurAirPlay::Cas::connexionPerdue; }
    };
    // Under the lock: builds, sends and counts one packet.
    Issue envoie();
    // One tick; false ends its timer.
    bool envoiePeriodique(std::uint64_t generation);
    static asio::awaitable<void> cadence(std::weak_ptr<HorlogeEmetteurSynchro> emetteur, std::uint64_t generation,
                                         Auralin::Instant debut);

    struct Etat {
        Auralin::TacheRelancable minuterie;
        bool premierEnAttente = true;
        HorlogeBilanSynchro bilan;
    };

    asio::any_io_executor file_;
    std::shared_ptr<SocketUDP> socket_;
    AdresseUDP destination_;
    std::shared_ptr<const HorlogeCommune> horloge_;
    mutable std::mutex verrou_;
    Etat etat_;
};

} // namespace AuralinAirPlay
