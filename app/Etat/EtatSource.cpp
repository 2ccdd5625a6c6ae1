// Choosing the followed app: automatically among those that play, or as the user forces it.

#include "app/Etat/Etat.hpp"

#include "app/Etat/ChoixAutomatique.hpp"
#include "app/Etat/LibellesJournal.hpp"
#include "fondation/Nombres.hpp"

#include <algorithm>
#include <chrono>
#include <set>

namespace Auralin {

namespace {

// An app that says it plays without a sound here for this long plays on another device.
constexpr Duree maintienAilleurs = std::chrono::seconds(2);

} // namespace

std::optional<LectureDite> Etat::lectureDite(const SourceCapture& source) const {
    const auto app = source.appSuivie();
    const auto& suivi = suiviEnEcoute();
    if (!app || !suivi) return std::nullopt;
    const auto joueur = Auralin::appEnEcoute(*app);
    if (!suivi->aDitSaLecture(joueur)) return std::nullopt;
    const auto& lectures = suivi->lectures();
    const auto lecture = lectures.find(joueur);
    if (lecture == lectures.end()) return LectureDite::arretee;
    return lecture->second == LectureEnEcoute::joue ? LectureDite::joue : LectureDite::pause;
}

bool Etat::sortDuSon(const SourceCapture& source) const {
    if (const auto app = source.appSuivie(); app && sortiesSimulees_.contains(std::string(bundle(*app))))
        return true;
    return std::any_of(processus_.begin(), processus_.end(), [&](const ProcessusAudio& processus) {
        return processus.sortEnCours && source.correspond(processus.pid, processus.bundle);
    });
}

Etat::LectureDeSource Etat::lecture(const SourceCapture& source) const {
    const auto dite = lectureDite(source);
    return {joue(source), dite ? std::optional<std::string>(valeurBrute(*dite)) : std::nullopt, sortDuSon(source)};
}

Etat::LectureSuivie Etat::lectureSuivie(AppSuivie app) const {
    return {lecture(SourceCapture::app(app)), joueSurUnAutreAppareil(app)};
}

std::vector<SourceCapture> Etat::candidats() const {
    std::vector<SourceCapture> candidats;
    for (const auto app : toutesLesApps)
        candidats.push_back(SourceCapture::app(app));
    candidats.insert(candidats.end(), suiviesEnPlus_.begin(), suiviesEnPlus_.end());
    return candidats;
}

bool Etat::joue(const SourceCapture& candidat) const {
    // An app that has said it is paused or stopped does not play, even while its output stays open; one that
    // has said nothing is judged by its sound alone.
    const auto dite = lectureDite(candidat);
    return sortDuSon(candidat) && (!dite || *dite == LectureDite::joue);
}

void Etat::majSourceAuto() {
    const auto maintenant = HorlogeContinue::now();
    std::vector<SourceCapture> joueurs;
    for (const auto& candidat : candidats())
        if (joue(candidat)) joueurs.push_back(candidat);
    // Kept in the forced mode too, so that a return to the automatic choice knows who started when.
    noteDepuis(debutsLecture_, joueurs, maintenant);
    if (!modeSource().estAutomatique()) return;
    const auto meilleur = dernierAAvoirCommence(joueurs, debutsLecture_, maintenant);
    if (!meilleur || meilleur == source()) return;
    changeSource(meilleur, raisonChoixAutomatique(joueurs.size(), source()));
}

void Etat::changeSource(const std::optional<SourceCapture>& nouvelle, const std::string& raison) {
    if (nouvelle == source()) return;
    source.regle(nouvelle);
    sonNonNulDepuis_.reset();
    note("source : " + (nouvelle ? nouvelle->libelle() : std::string("aucune")) + " (" + raison + ")");
}

void Etat::majAilleurs() {
    const auto maintenant = HorlogeContinue::now();
    std::vector<AppSuivie> disent;
    if (const auto& suivi = suiviEnEcoute()) {
        for (const auto app : toutesLesApps) {
            const auto joueur = Auralin::appEnEcoute(app);
            const auto lecture = suivi->lectures().find(joueur);
            if (suivi->aDitSaLecture(joueur) && lecture != suivi->lectures().end() &&
                lecture->second == LectureEnEcoute::joue && !sortDuSon(SourceCapture::app(app)))
                disent.push_back(app);
        }
    }
    noteDepuis(ailleursDepuis_, disent, maintenant);
    // An app that has just begun to say so is reported once its delay has passed: the loop looks then.
    boucleSilence_.reveille();
    std::unordered_set<AppSuivie> ailleurs;
    for (const auto app : disent)
        if (maintenant - ailleursDepuis_.at(app) >= maintienAilleurs) ailleurs.insert(app);
    const auto& avant = appsAilleurs();
    if (ailleurs == avant) return;
    for (const auto app : toutesLesApps) {
        const auto guillemets = "en écoute : « " + std::string(bundle(app)) + " » ";
        if (ailleurs.contains(app) && !avant.contains(app))
            note(guillemets + "se dit en lecture sans sortir de son sur cet ordinateur depuis " +
                 libelle(maintienAilleurs) +
                 " : joue sur un autre appareil (ni source, ni lecture en cours)");
        else if (!ailleurs.contains(app) && avant.contains(app))
            note(guillemets + "ne joue plus sur un autre appareil");
    }
    appsAilleurs.regle(std::move(ailleurs));
}

bool Etat::joueSurUnAutreAppareil(AppSuivie app) const {
    return appsAilleurs().contains(app);
}

std::optional<AppSuivie> Etat::appSource() const {
    return appSuivieDe(source());
}

void Etat::noteSortieAudioEnEcoute() {
    const auto& suivi = suiviEnEcoute();
    if (!suivi) return;
    std::set<std::string> bundles(sortiesSimulees_.begin(), sortiesSimulees_.end());
    // A player without a bus name (the podcast player) runs while it holds a connection to the sound server.
    std::vector<ConnexionSon> connexions;
    for (const auto& processus : processus_) {
        if (processus.sortEnCours && !processus.bundle.empty()) bundles.insert(processus.bundle);
        connexions.push_back({processus.bundle, processus.pid});
    }
    suivi->noteSortieAudio(std::move(bundles));
    suivi->noteConnexionsSon(std::move(connexions));
}

asio::awaitable<void> Etat::forceSource(std::optional<SourceCapture> forcee) {
    if (arretCommence()) co_return;
    if (forcee && forcee->cas() == SourceCapture::Cas::processus) {
        note("source : processus " + texteEntier(*forcee->pid()) +
             " refusé (build de sortie : seules les apps suivies peuvent être captées)");
        co_return;
    }
    if (piecesFactices()) {
        modeSource.regle(forcee ? ModeSource::forcee(*forcee) : ModeSource::automatique());
        if (forcee) source.regle(forcee);
        co_return;
    }
    const auto garde = shared_from_this();
    // A capture that failed for these processes is tried again for the new choice.
    diffusion_->oublieEchec();
    if (forcee) {
        modeSource.regle(ModeSource::forcee(*forcee));
        preferences_->regleSource(std::string(bundle(*forcee->appSuivie())));
        changeSource(forcee, "forcée");
    } else {
        modeSource.regle(ModeSource::automatique());
        preferences_->regleSource(std::nullopt);
        note("source : mode automatique");
        majSourceAuto();
    }
    majLecture();
    diffusion_->demandeReconciliation();
    // Returns once the broadcast has acted on the new choice.
    const auto file = diffusion_->file();
    if (file.valide()) co_await file.resultat();
}

} // namespace Auralin
