#pragma once
// What the sending facade takes from its neighbours: discovery's list of speakers and its search, and the
// factory that turns a speaker found into one output per device. The application's come from one discovery
// object and the real outputs; a test gives its own to script the searches and the outputs on virtual time.

#include "airplay/Audio/AudioEncodage.hpp"
#include "airplay/Decouverte/Decouverte.hpp"
#include "airplay/Decouverte/DecouverteCritere.hpp"
#include "airplay/Decouverte/DecouverteEnceinte.hpp"
#include "airplay/Groupe/GroupeMoteur.hpp"
#include "airplay/Raop/RaopReglages.hpp"

#include "fondation/HorlogeContinue.hpp"

#include <asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace AuralinAirPlay {

struct EnvoiAirPlayServices {
    // Waits up to `delai` for a speaker the criterion designates; `relire` reads its devices' information
    // afresh. Fails with ErreurAirPlay only, annulee when the caller is cancelled.
    using Cherche =
        std::function<asio::awaitable<DecouverteEnceinte>(DecouverteCritere critere, Auralin::Duree delai, bool relire)>;
    // One output per device of the speaker, in device order; fails with ErreurAirPlay when a device asks for
    // what the sender cannot give.
    using Fabrique = std::function<GroupeMoteur::Sorties(const DecouverteEnceinte& enceinte, AudioEncodage encodage,
                                                         const RaopReglages& raop)>;

    // A new subscription to the grouped speakers seen, the current list first.
    std::function<Decouverte::Abonnement()> enceintes;
    // A new subscription to the names of the receivers that announce AirPlay 1 only.
    std::function<Auralin::Flux<std::vector<std::string>>::Abonnement()> recepteursAirPlay1Seul;
    Cherche cherche;
    Fabrique sorties;
    // Ends for good what discovery does by itself (browsing, probes, their retries, searches), as the facade
    // goes; empty when there is nothing to end.
    std::function<void()> ferme;

    // Over one discovery object, which they keep alive, with `sorties` as the output factory.
    static EnvoiAirPlayServices depuis(std::shared_ptr<Decouverte> decouverte, Fabrique sorties);
};

} // namespace AuralinAirPlay
