/*
 * Lists the programs connected to the sound server and tells which are playing. `processusAudio`
 * starts a watch, waits for its first state and stops it; `processusDepuis` turns that state into
 * the list.
 */
#include "app/CaptureApp/LectureProcessus.hpp"

#include "app/CaptureApp/IdentiteApp.hpp"

#include "plateforme/VeillePulse.hpp"

#include <pulse/def.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <future>
#include <utility>

namespace Auralin {

namespace {
constexpr auto delaiLecture = std::chrono::seconds(5);
}

// One entry per program, with the pid and identity of its first client. If clients 4 and 9 both
// have program 700, a stream of client 9 marks that single entry.
std::vector<ProcessusAudio> processusDepuis(const AuralinPlateforme::EtatSon& etat) {
    std::map<std::uint32_t, std::uint32_t> programmes;
    std::vector<ProcessusAudio> liste;
    for (const auto& client : etat.clients) {
        programmes[client.index] = client.programme;
        if (std::none_of(liste.begin(), liste.end(),
                         [&](const ProcessusAudio& processus) { return processus.objet == client.programme; }))
            liste.push_back({client.programme, client.pid, identiteApp(client), false});
    }
    for (const auto& flux : etat.flux) {
        const auto programme = programmes.find(flux.client);
        // A paused stream, one on no sink or one of an unlisted client does not count as playing.
        if (flux.enPause || flux.puits == PA_INVALID_INDEX || programme == programmes.end()) continue;
        for (auto& processus : liste) processus.sortEnCours = processus.sortEnCours || processus.objet == programme->second;
    }
    return liste;
}

std::vector<ProcessusAudio> processusAudio() {
    auto veille = AuralinPlateforme::VeillePulse::nouvelle();
    // Shared with the callback, so that a state arriving after the deadline still finds a live
    // promise.
    auto promesse = std::make_shared<std::promise<std::optional<AuralinPlateforme::EtatSon>>>();
    auto resultat = promesse->get_future();
    veille->demarre([promesse, donne = false](std::optional<AuralinPlateforme::EtatSon> etat) mutable {
        // Only the first state is kept: a second `set_value` would throw.
        if (!std::exchange(donne, true)) promesse->set_value(std::move(etat));
    });
    std::vector<ProcessusAudio> liste;
    // A timeout or an absent state gives an empty list, as does a server without clients.
    if (resultat.wait_for(delaiLecture) == std::future_status::ready)
        if (const auto etat = resultat.get()) liste = processusDepuis(*etat);
    veille->arrete();
    return liste;
}

} // namespace Auralin
