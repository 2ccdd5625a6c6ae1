#pragma once
// The signals of one subscription that its subscriber has not received yet. While they wait, a sender's
// newer signal on the same path is merged into its older one, the newest state winning: a dictionary
// ("a{sv}", PropertiesChanged's changed properties) is merged key by key, a list of texts ("as", its
// invalidated names) united, any other argument replaced. A player that floods its changes thus reaches its
// subscriber as one signal per delivery, however fast it sends, and what waits stays bounded. The merged
// signal keeps the receipt instant of the first one: its subscriber learns how long the change has waited.
//
// Filled on the bus thread, emptied on the subscriber's executor.

#include "plateforme/BusSession.hpp"

#include <cstddef>
#include <mutex>
#include <vector>

namespace AuralinPlateforme {

class SignauxEnAttente {
public:
    // Adds `signal`, of about `taille` bytes; true when nothing waited, so a delivery must be planned.
    bool ajoute(BusSession::Signal signal, std::size_t taille);
    // What waits, oldest sender first; empty afterwards.
    std::vector<BusSession::Signal> prends();

private:
    struct Entree {
        BusSession::Signal signal;
        std::size_t taille = 0;
    };
    std::mutex verrou_;
    std::vector<Entree> entrees_;
};

// `ancien` with `nouveau` merged into it, as above (same sender and path).
BusSession::Signal fusionne(const BusSession::Signal& ancien, BusSession::Signal nouveau);

} // namespace AuralinPlateforme
