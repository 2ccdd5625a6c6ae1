#include "app/CaptureApp/LectureProcessus.hpp"

#include "app/CaptureApp/IdentiteApp.hpp"

#include "plateforme/VeillePulse.hpp"

#include <pulse/def.h>

#include <chrono>
#include <future>
#include <utility>

namespace Auralin {

namespace {
constexpr auto delaiLecture = std::chrono::seconds(5);
}

std::vector<ProcessusAudio> processusDepuis(const AuralinPlateforme::EtatSon& etat) {
    std::vector<ProcessusAudio> liste;
    liste.reserve(etat.clients.size());
    for (const auto& client : etat.clients) {
        bool sort = false;
        for (const auto& flux : etat.flux)
            sort = sort || (flux.client == client.index && !flux.enPause && flux.puits != PA_INVALID_INDEX);
        liste.push_back({client.index, client.pid, identiteApp(client), sort});
    }
    return liste;
}

std::vector<ProcessusAudio> processusAudio() {
    auto veille = AuralinPlateforme::VeillePulse::nouvelle();
    auto promesse = std::make_shared<std::promise<std::optional<AuralinPlateforme::EtatSon>>>();
    auto resultat = promesse->get_future();
    veille->demarre([promesse, donne = false](std::optional<AuralinPlateforme::EtatSon> etat) mutable {
        if (!std::exchange(donne, true)) promesse->set_value(std::move(etat));
    });
    std::vector<ProcessusAudio> liste;
    if (resultat.wait_for(delaiLecture) == std::future_status::ready)
        if (const auto etat = resultat.get()) liste = processusDepuis(*etat);
    veille->arrete();
    return liste;
}

} // namespace Auralin
