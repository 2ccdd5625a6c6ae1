#pragma once
// One device of a lit speaker, as the group engine drives it: the one contract between the engine (its pump,
// its commands, its counters) and the outputs, which hide which protocol their session speaks.
//
// Implemented by objects held as shared references by the engine's member record and distribution list.
// `recois` runs on the pump task while the other operations come from the engine's executor, watcher tasks
// or the counters' reader: an implementation keeps its step (whether it has a session, and which) under a
// short lock, taken only to read or change the step, never across a wait or a network exchange.
//
// Lifecycle: built by the factory, opened once, fed blocks, paused and resumed, closed, then kept only for
// its report. Never reopened: a speaker lit again gets new outputs.

#include "airplay/Audio/AudioBloc.hpp"
#include "airplay/Audio/AudioEncodage.hpp"
#include "airplay/Contrat/IdentifiantEnceinte.hpp"
#include "airplay/Groupe/GroupeBilanSortie.hpp"
#include "airplay/Groupe/GroupeContexteSortie.hpp"
#include "airplay/Groupe/GroupeFluxEtats.hpp"

#include <asio/awaitable.hpp>

#include <string>

namespace AuralinAirPlay {

class GroupeSortie {
public:
    virtual ~GroupeSortie() = default;

    // Constant for the output's life: the device's identifier as discovery gave it, its service name, the
    // encoding of the blocks it takes, and whether it takes volume orders (not the member of a stereo pair).
    virtual const IdentifiantEnceinte& id() const noexcept = 0;
    virtual const std::string& nom() const noexcept = 0;
    virtual AudioEncodage encodage() const noexcept = 0;
    virtual bool piloteVolume() const noexcept = 0;

    // Opens the device's session, once, before any block; when it returns the device plays blocks stamped on
    // the context's clock. Fails with the session's error, annulee, or etatInvalide("sortie déjà ouverte").
    virtual asio::awaitable<void> ouvre(GroupeContexteSortie contexte) = 0;
    // On the pump task, at the block's send instant: hands the block to the session and returns at once,
    // never waiting on the network. A block that cannot be sent only shows in the report's counters.
    virtual void recois(const AudioBloc& bloc) noexcept = 0;
    // Flushes the device's stream, and resumes it. Fail with the session's error or
    // etatInvalide("sortie pas ouverte").
    virtual asio::awaitable<void> vide() = 0;
    virtual asio::awaitable<void> reprend() = 0;
    // A level the engine has checked and clamped to 0…1; ignored by an output that does not pilot volume.
    virtual asio::awaitable<void> regleVolume(double niveau) = 0;
    // Ends the output's use, in any state, also before or after a failed opening. Never fails.
    virtual asio::awaitable<void> ferme() = 0;
    // The session's states; a session that fails while playing shows here as erreur(e), never as a throw.
    // An output without a session gives fermee, then the end.
    virtual GroupeFluxEtats::Abonnement etats() = 0;
    // At any time, also concurrently with the other operations. Without a session: state fermee, no step,
    // zero counters.
    virtual asio::awaitable<GroupeBilanSortie> bilan() = 0;
};

} // namespace AuralinAirPlay
