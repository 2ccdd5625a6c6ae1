/*
 * Draws from each state the identifiers of the programs producing sound and the user's output, and
 * keeps the latest of both for its owner to query. `tire` works on the watch's blocking executor
 * and touches no member; `recois` runs on the owner's executor, where the members change and the
 * callbacks are called. A small adapter offers the same watch to the tracker through
 * `SurveillanceSortie`.
 */
#include "app/CaptureApp/SurveillanceSortieAudio.hpp"

#include "app/CaptureApp/LectureProcessus.hpp"

#include <algorithm>

namespace Auralin {

namespace {

// The watch as the tracker sees it.
class SortieDuSuivi final : public SurveillanceSortie {
public:
    explicit SortieDuSuivi(asio::any_io_executor executeur) : sortie_(std::move(executeur)) {}

    void demarre(std::function<void()> surChangement) override {
        // Set before the start, so the first reading finds the callback in place.
        sortie_.surChangement = std::move(surChangement);
        sortie_.demarre();
    }
    void arrete() override { sortie_.arrete(); }
    bool sortDuSon(AppEnEcoute app) const override { return sortie_.sortDuSon(app); }
    std::set<std::string> processusQuiSortent() const override { return sortie_.processusQuiSortent(); }

private:
    SurveillanceSortieAudio sortie_;
};

} // namespace

std::unique_ptr<SurveillanceSortie> SurveillanceSortieAudio::pourLeSuivi(asio::any_io_executor executeur) {
    return std::make_unique<SortieDuSuivi>(std::move(executeur));
}

SurveillanceSortieAudio::SurveillanceSortieAudio(asio::any_io_executor executeur,
                                                 std::shared_ptr<AuralinPlateforme::SourceEtatSon> source,
                                                 asio::any_io_executor bloquant)
    : executeur_(std::move(executeur)), source_(std::move(source)), bloquant_(std::move(bloquant)) {}

// A non-null `surveillance_` means started. The callback holds a bare `this`: dropping the watch
// ends its run, and values still queued are then discarded before they reach `recois`.
void SurveillanceSortieAudio::demarre() {
    if (surveillance_) return;
    // A source given once serves every start; the server's is made anew at each.
    surveillance_ = std::make_unique<SurveillanceEtatSon<Releve>>(
        executeur_, &SurveillanceSortieAudio::tire, [this](Releve releve) { recois(std::move(releve)); },
        source_, bloquant_);
    surveillance_->demarre();
}

void SurveillanceSortieAudio::arrete() {
    // The watch stops on the platform's thread; nothing of it is delivered from now on.
    surveillance_.reset();
}

SurveillanceSortieAudio::Releve
SurveillanceSortieAudio::tire(const std::optional<AuralinPlateforme::EtatSon>& etat) {
    Releve releve;
    // An unreadable server counts as no program producing sound and no output, which clears what
    // was known before.
    if (!etat) return releve;
    // Programs sharing an identifier count once; one without an identifier cannot be tied to an
    // app and is passed over.
    for (const auto& processus : processusDepuis(*etat))
        if (processus.sortEnCours && !processus.bundle.empty()) releve.sortent.insert(processus.bundle);
    releve.sortie = sortieUtilisateurDepuis(*etat);
    return releve;
}

void SurveillanceSortieAudio::recois(Releve releve) {
    // Compared before the move below overwrites the old output. The new one is stored before
    // either callback runs, so `surChangement` already sees it. If only the output changes, only
    // `surChangementSortie` is called.
    const bool autreSortie = releve.sortie != sortieUtilisateur_;
    sortieUtilisateur_ = std::move(releve.sortie);
    if (releve.sortent != processusQuiSortent_) {
        processusQuiSortent_ = std::move(releve.sortent);
        if (surChangement) surChangement();
    }
    if (autreSortie && surChangementSortie) surChangementSortie();
}

// Answers from the last reading received, without asking the server; one matching identifier is
// enough.
bool SurveillanceSortieAudio::sortDuSon(AppEnEcoute app) const {
    return std::any_of(processusQuiSortent_.begin(), processusQuiSortent_.end(),
                       [app](const std::string& identifiant) { return estDeLApp(identifiant, app); });
}

} // namespace Auralin
