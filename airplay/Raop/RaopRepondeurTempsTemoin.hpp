#pragma once
// Answers speakers' time requests the way the reference sender does: the reply's reception and emission
// times are one and the same instant of the group's clock. Public API for comparing a speaker's behaviour
// with that form; no session creates one (the group's timing server answers theirs).
//
// One answer task reads the socket, which belongs to the creator: the responder never closes it. A stopped
// responder can be started again, the new task first waiting for the old one to let go of the socket. The
// report lasts the whole life and is never reset; a flood of requests can fill neither the log nor the
// report (HorlogeSuiviSources bounds both).

#include "airplay/Horloge/HorlogeBilanTemps.hpp"
#include "airplay/Horloge/HorlogeCommune.hpp"
#include "airplay/Horloge/HorlogeSuiviSources.hpp"
#include "airplay/Transport/SocketUDP.hpp"

#include "fondation/TacheRelancable.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

namespace AuralinAirPlay {

class RaopRepondeurTempsTemoin : public std::enable_shared_from_this<RaopRepondeurTempsTemoin> {
public:
    static constexpr Auralin::Duree intervalleJournal = HorlogeSuiviSources::intervalleJournal;

    // Idle, with an empty report; the answer task will run on `executeur`.
    static std::shared_ptr<RaopRepondeurTempsTemoin> cree(asio::any_io_executor executeur,
                                                          std::shared_ptr<SocketUDP> socket,
                                                          std::shared_ptr<const HorlogeCommune> horloge);
    ~RaopRepondeurTempsTemoin();
    RaopRepondeurTempsTemoin(const RaopRepondeurTempsTemoin&) = delete;
    RaopRepondeurTempsTemoin& operator=(const RaopRepondeurTempsTemoin&) = delete;

    std::uint16_t port() const noexcept { return socket_->portLocal(); }
    // Starts the answer task unless one holds the slot (one that ended by itself keeps it until `arrete`);
    // writes its start record in every case.
    void demarre();
    // Empties the slot and cancels the task that held it.
    void arrete();
    HorlogeBilanTemps bilan() const;

private:
    RaopRepondeurTempsTemoin(asio::any_io_executor executeur, std::shared_ptr<SocketUDP> socket,
                             std::shared_ptr<const HorlogeCommune> horloge);

    static asio::awaitable<void> ecoute(std::weak_ptr<RaopRepondeurTempsTemoin> repondeur,
                                        std::shared_ptr<SocketUDP> socket, Auralin::Tache<> precedente);
    void repond(const DatagrammeUDP& datagramme);

    struct Etat {
        explicit Etat(const asio::any_io_executor& executeur) : suivi(executeur) {}

        // A task that ended by itself keeps the slot: the responder never gives it back.
        Auralin::TacheRelancable tache;
        HorlogeBilanTemps bilan;
        HorlogeSuiviSources suivi;
    };

    asio::any_io_executor executeur_;
    std::shared_ptr<SocketUDP> socket_;
    std::shared_ptr<const HorlogeCommune> horloge_;
    mutable std::mutex verrou_;
    Etat etat_;
};

} // namespace AuralinAirPlay
