#include "app/CaptureApp/SurveillanceSortieAudio.hpp"

#include "plateforme/VeillePulse.hpp"

namespace Auralin {

SurveillanceSortieAudio::SurveillanceSortieAudio(asio::any_io_executor executeur,
                                                 std::shared_ptr<AuralinPlateforme::SourceEtatSon> source,
                                                 asio::any_io_executor bloquant)
    : executeur_(std::move(executeur)), source_(std::move(source)), bloquant_(std::move(bloquant)) {}

void SurveillanceSortieAudio::demarre() {
    if (surveillance_) return;
    premiereLecture_ = true;
    // A source given once serves every start; the server's is made anew at each.
    surveillance_ = std::make_unique<SurveillanceProcessus>(
        executeur_, [this](std::vector<ProcessusAudio> liste) { releve(liste); }, source_, bloquant_);
    surveillance_->demarre();
}

void SurveillanceSortieAudio::arrete() {
    // The watch stops on the platform's thread; nothing of it is delivered from now on.
    surveillance_.reset();
}

void SurveillanceSortieAudio::releve(const std::vector<ProcessusAudio>& liste) {
    std::set<std::string> sortent;
    for (const auto& processus : liste)
        if (processus.sortEnCours && !processus.bundle.empty()) sortent.insert(processus.bundle);
    const bool prevenir = !std::exchange(premiereLecture_, false);
    if (sortent == processusQuiSortent_) return;
    processusQuiSortent_ = std::move(sortent);
    if (prevenir && surChangement) surChangement();
}

bool SurveillanceSortieAudio::sortDuSon(std::string_view bundle) const {
    for (const auto& identite : processusQuiSortent_)
        if (identite == bundle || (identite.size() > bundle.size() && identite.starts_with(bundle) &&
                                   identite[bundle.size()] == '.'))
            return true;
    return false;
}

} // namespace Auralin
