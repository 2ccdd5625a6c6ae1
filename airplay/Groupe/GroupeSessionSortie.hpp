#pragma once
// What an output needs of its network session, whichever protocol it speaks: the narrow seam between the
// outputs' one step machine and the AirPlay 2 and AirPlay 1 sessions (and the tests' fake sessions).
// `Etat` and `Bilan` are the session's own state and report, which the output translates.

#include "airplay/Audio/AudioBloc.hpp"

#include "fondation/Flux.hpp"

#include <asio/awaitable.hpp>

#include <optional>
#include <string>

namespace AuralinAirPlay {

// What became of one block handed to a session.
struct GroupeEnvoi {
    // The network took it.
    bool parti = false;
    // The text to log when its preparation or sending failed, written by the output after the session's
    // locks are released.
    std::optional<std::string> echec;
};

template <typename Etat, typename Bilan> class GroupeSessionSortie {
public:
    virtual ~GroupeSessionSortie() = default;

    // Once; the opening volume in dB, none to leave the device's volume as it is.
    virtual asio::awaitable<void> ouvre(std::optional<double> volumeDecibels) = 0;
    // On the pump task: never waits, never throws.
    virtual GroupeEnvoi envoie(const AudioBloc& bloc) noexcept = 0;
    virtual asio::awaitable<void> pause() = 0;
    virtual asio::awaitable<void> reprend() = 0;
    virtual asio::awaitable<void> regleVolume(double decibels) = 0;
    // Gives the device its volume back when it can; what it did shows in the report. Never fails.
    virtual asio::awaitable<void> ferme() = 0;
    // Drops the control connection as a network failure would, without a word to the device.
    virtual asio::awaitable<void> coupeConnexion() = 0;
    // The current state at once, then every change, none skipped.
    virtual typename Auralin::Flux<Etat>::Abonnement etats() = 0;
    virtual asio::awaitable<Bilan> bilan() = 0;
};

} // namespace AuralinAirPlay
