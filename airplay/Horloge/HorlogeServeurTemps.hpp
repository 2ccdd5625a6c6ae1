#pragma once
// The group's timing server: answers the speakers' time requests on the group's clock, each reply carrying
// when the request arrived and when the reply left, and keeps a report per speaker host that the sessions
// read to follow their speaker.
//
// One receive task reads the socket; a stopped server can be started again, the new task first waiting
// for the old one to end, so that the socket has one reader at a time. A generation number makes the late
// end of an old task harmless.
//
// Network input is bounded: see HorlogeSuiviSources.

#include "airplay/Transport/SocketUDP.hpp"
#include "airplay/Horloge/HorlogeBilanTemps.hpp"
#include "airplay/Horloge/HorlogeCommune.hpp"
#include "airplay/Horloge/HorlogeSuiviSources.hpp"
#include "fondation/LimiteurJournal.hpp"

#include "fondation/TacheRelancable.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <mutex>

namespace AuralinAirPlay {

class HorlogeServeurTemps : public std::enable_shared_from_this<HorlogeServeurTemps> {
public:
    static constexpr Auralin::Duree intervalleJournal = HorlogeSuiviSources::intervalleJournal;

    // The receive task runs on `executeur`. Stopped, with an empty report.
    static std::shared_ptr<HorlogeServeurTemps> cree(asio::any_io_executor executeur, std::shared_ptr<SocketUDP> socket,
                                                     std::shared_ptr<const HorlogeCommune> horloge);
    ~HorlogeServeurTemps();
    HorlogeServeurTemps(const HorlogeServeurTemps&) = delete;
    HorlogeServeurTemps& operator=(const HorlogeServeurTemps&) = delete;

    // Starts the receive task unless one runs.
    void demarre();
    // Stops the receive task if one runs.
    void arrete();

    // The port to announce to speakers.
    std::uint16_t port() const noexcept { return socket_->portLocal(); }
    bool estActif() const;
    HorlogeBilanTemps bilan() const;
    const std::shared_ptr<SocketUDP>& socket() const noexcept { return socket_; }
    const std::shared_ptr<const HorlogeCommune>& horloge() const noexcept { return horloge_; }

    // Answers one received datagram, as the receive task does with each one; tests feed it directly.
    void repond(const DatagrammeUDP& datagramme);

private:
    HorlogeServeurTemps(asio::any_io_executor executeur, std::shared_ptr<SocketUDP> socket,
                        std::shared_ptr<const HorlogeCommune> horloge);

    static asio::awaitable<void> ecoute(std::weak_ptr<HorlogeServeurTemps> serveur, std::shared_ptr<SocketUDP> socket,
                                        Auralin::Tache<> precedente, std::uint64_t generation);
    void ignore(const DatagrammeUDP& datagramme);

    struct Etat {
        explicit Etat(const asio::any_io_executor& executeur);

        Auralin::TacheRelancable tache;
        HorlogeBilanTemps bilan;
        HorlogeSuiviSources suivi;
        Auralin::LimiteurJournal journalIgnorees;
    };

    asio::any_io_executor executeur_;
    std::shared_ptr<SocketUDP> socket_;
    std::shared_ptr<const HorlogeCommune> horloge_;
    mutable std::mutex verrou_;
    Etat etat_;
};

} // namespace AuralinAirPlay
