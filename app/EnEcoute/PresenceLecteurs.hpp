#pragma once
// Which player of each followed app runs, from the session bus: a player runs while its MPRIS name has an
// owner (GetNameOwner at the start, then NameOwnerChanged), and its pid is the owner's
// GetConnectionUnixProcessID. An app's running instance is the one of its first name, in the table's order,
// that has an owner.
//
// The pid only tells one run of a player from the next: it is never compared with the sound server's pids.
// A Flatpak player's bus connection is its proxy's, whose pid is not the player's; the app is known by its
// name on the bus, and the sound server's processes by their app identity.
//
// Everything runs on the executor given; the bus is never waited for there.

#include "app/EnEcoute/AppEnEcoute.hpp"
#include "app/EnEcoute/TableIdentites.hpp"
#include "plateforme/BusSession.hpp"

#include <asio/any_io_executor.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Auralin {

class PresenceLecteurs {
public:
    using Changement = std::function<void(AppEnEcoute, std::optional<std::int32_t>)>;

    // `change` at each change of an app's running instance; `pret` once, after the first reading of every
    // name (the changes it found come before it). Both on `executeur`, until the presence goes.
    PresenceLecteurs(std::shared_ptr<AuralinPlateforme::BusSession> bus, asio::any_io_executor executeur,
                     const TableIdentites& table, Changement change, std::function<void()> pret);
    ~PresenceLecteurs();
    PresenceLecteurs(const PresenceLecteurs&) = delete;
    PresenceLecteurs& operator=(const PresenceLecteurs&) = delete;

private:
    struct Etat;
    std::shared_ptr<Etat> etat_;
};

} // namespace Auralin
