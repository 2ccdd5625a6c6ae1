#pragma once
// The group's timing server: answers the speakers' time requests on the group's clock, each reply carrying
// when the request arrived and when the reply left, and keeps a report per speaker host that the sessions
// read to follow their speaker.
//
// One receive task reads the socket; a stopped server can be started again, the new task first waiting
// for the old one to end, so that the socket has one reader at a time. A generation number makes the late
// end of an old task harmless.
//
// Network input is bounded: at most `sourcesMax` hosts are followed, and each host's request records are
// limited to one per `intervalleJournal` (its first request always written).

#include "airplay/Transport/SocketUDP.hpp"
#include "airplay/Horloge/HorlogeBilanTemps.hpp"
#include "airplay/Horloge/HorlogeCommune.hpp"
#include "fondation/LimiteurJournal.hpp"

#include "fondation/TacheRelancable.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace AuralinAirPlay {

class HorlogeServeurTemps : public std::enable_shared_from_this<HorlogeServeurTemps> {
public:
    // A group's speakers, with room to spare.
    static constexpr std::size_t sourcesMax = 64;
    // A host silent this long gives its row to a new host when the table is full; a speaker still asking
    // is never pushed out by a flood from other addresses.
    static constexpr Auralin::Duree oubliApres = std::chrono::minutes(1);
    static constexpr Auralin::Duree intervalleJournal = std::chrono::seconds(1);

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
    // Under the lock: the host's row, made when needed; none when the table is full of active hosts.
    HorlogeSourceTemps* source(const std::string& hote, Auralin::Instant a);

    struct Etat {
        Auralin::TacheRelancable tache;
        HorlogeBilanTemps bilan;
        std::unordered_map<std::string, Auralin::LimiteurJournal> journaux;
        Auralin::LimiteurJournal journalHorsSources{intervalleJournal};
        Auralin::LimiteurJournal journalIgnorees{intervalleJournal};
    };

    asio::any_io_executor executeur_;
    std::shared_ptr<SocketUDP> socket_;
    std::shared_ptr<const HorlogeCommune> horloge_;
    mutable std::mutex verrou_;
    Etat etat_;
};

} // namespace AuralinAirPlay
