#pragma once
// The players' notifications of playback changes, each turned into one `InfoLecteur` for the tracker.
//
// On Linux a player announces its changes with PropertiesChanged on /org/mpris/MediaPlayer2, and only what
// changed: a pause carries no Metadata. The receiver keeps, per player, its last whole property set, merges
// each signal into it (a property named invalidated is read again, with the rest), and builds the whole
// `InfoLecteur` from it, so that a pause keeps the track.
//
// A player's changes reach the tracker at once, then at most every 200 ms, merged: the newest state wins.
// Each goes with its receipt instant, taken when the bus thread read the signal; a merged change keeps its
// first notification's, so that the delay the tracker reports counts from when the player spoke.
//
// Only the current owner of a player's bus name is heard: the receiver records the owner (GetNameOwner, then
// NameOwnerChanged) and drops every signal from another sender, so that no other local program can pose as a
// player and steer which app is captured. A change of owner forgets the player's properties.
//
// Everything runs on the executor given (the main executor); `transmet` is called there, with the
// notification and its receipt instant.

#include "app/EnEcoute/AppEnEcoute.hpp"
#include "app/EnEcoute/InfoLecteur.hpp"
#include "app/EnEcoute/TableIdentites.hpp"
#include "app/EnEcoute/TextesCoupes.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "plateforme/BusSession.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <functional>
#include <memory>

namespace Auralin {

class RecepteurNotifications {
public:
    // `coupes` hears of the texts received past their bound.
    RecepteurNotifications(std::shared_ptr<AuralinPlateforme::BusSession> bus,
                           asio::any_io_executor executeur, TableIdentites table,
                           std::function<void(InfoLecteur, Instant recu)> transmet,
                           std::shared_ptr<TextesCoupes> coupes = {});
    ~RecepteurNotifications();
    RecepteurNotifications(const RecepteurNotifications&) = delete;
    RecepteurNotifications& operator=(const RecepteurNotifications&) = delete;

    // Starts listening to every player of the followed apps (the tracker does it when it starts), and ends
    // once each player's owner and properties have been read (or could not be, within 2 s each). On the
    // receiver's executor.
    asio::awaitable<void> demarre();
    // Stops listening and forgets every player; no `transmet` after it returns.
    void arrete();

private:
    struct Etat;
    std::shared_ptr<Etat> etat_;
};

} // namespace Auralin
