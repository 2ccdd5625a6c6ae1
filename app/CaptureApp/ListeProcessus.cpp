#include "app/CaptureApp/ListeProcessus.hpp"

#include "app/CaptureApp/LectureProcessus.hpp"

#include "fondation/Contient.hpp"
#include "plateforme/ProgrammeSon.hpp"

#include <algorithm>

namespace Auralin {

std::shared_ptr<ListeProcessus> ListeProcessus::nouvelle(asio::any_io_executor executeur) {
    auto liste = std::shared_ptr<ListeProcessus>(new ListeProcessus());
    liste->fins_ = std::make_unique<AuralinPlateforme::FinsProcessus>(
        std::move(executeur), [faible = std::weak_ptr<ListeProcessus>(liste)](std::int32_t pid) {
            if (const auto liste = faible.lock()) liste->termine(pid);
        });
    return liste;
}

void ListeProcessus::quandUnProcessusFinit(std::function<void()> surFin) {
    std::lock_guard verrou(garde_);
    surFin_ = std::move(surFin);
}

std::vector<ProcessusAudio> ListeProcessus::tire(const std::optional<AuralinPlateforme::EtatSon>& etat) {
    if (!etat) return {};
    auto presents = processusDepuis(*etat);
    std::lock_guard verrou(garde_);

    std::set<std::uint32_t> nommes;
    for (const auto& client : etat->clients) nommes.insert(client.programme);
    std::erase_if(finis_, [&](std::uint32_t programme) { return !nommes.contains(programme); });
    std::erase_if(presents, [&](const ProcessusAudio& processus) { return finis_.contains(processus.objet); });

    for (const auto& processus : presents) {
        if (!contient(ordre_, processus.objet)) ordre_.push_back(processus.objet);
        if (!AuralinPlateforme::estUnProcessus(processus.objet)) continue;
        const ProcessusAudio silencieux{processus.objet, processus.pid, processus.bundle, false};
        if (const auto retenu = retenus_.find(processus.objet); retenu != retenus_.end())
            retenu->second = silencieux;
        else if (fins_->surveille(AuralinPlateforme::pidDe(processus.objet)))
            retenus_.emplace(processus.objet, silencieux);
    }

    std::vector<ProcessusAudio> liste;
    for (const auto objet : ordre_) {
        const auto present = std::find_if(presents.begin(), presents.end(),
                                          [&](const ProcessusAudio& processus) { return processus.objet == objet; });
        if (present != presents.end())
            liste.push_back(*present);
        else if (const auto retenu = retenus_.find(objet); retenu != retenus_.end())
            liste.push_back(retenu->second);
    }
    std::erase_if(ordre_, [&](std::uint32_t objet) {
        return std::none_of(liste.begin(), liste.end(),
                            [&](const ProcessusAudio& processus) { return processus.objet == objet; });
    });
    return liste;
}

void ListeProcessus::termine(std::int32_t pid) {
    std::function<void()> surFin;
    {
        std::lock_guard verrou(garde_);
        const auto programme = AuralinPlateforme::bitProcessus | static_cast<std::uint32_t>(pid);
        if (retenus_.erase(programme) == 0) return;
        finis_.insert(programme);
        surFin = surFin_;
    }
    if (surFin) surFin();
}

} // namespace Auralin
