// The tracker's sound output, its recalculation and the choice of its source, and the publication.

#include "app/EnEcoute/SuiviEnEcoute.hpp"

#include <algorithm>

namespace Auralin {

// ---- Sound output ----

bool SuiviEnEcoute::sortDuSon(AppEnEcoute app) const {
    // The two origins never mix: a tracker that watches for itself ignores the set given from
    // outside, and reports silence while it has no watch.
    if (surveilleSortieAudio_) return sortieAudio_ && sortieAudio_->sortDuSon(app);
    return std::any_of(sortieExterne_.begin(), sortieExterne_.end(),
                       [app](const std::string& identifiant) { return estDeLApp(identifiant, app); });
}

std::vector<std::string> SuiviEnEcoute::processusQuiSortent() const {
    if (!surveilleSortieAudio_) return {sortieExterne_.begin(), sortieExterne_.end()};
    if (!sortieAudio_) return {};
    const auto ensemble = sortieAudio_->processusQuiSortent();
    return {ensemble.begin(), ensemble.end()};
}

std::vector<std::string> SuiviEnEcoute::appsQuiSortent() const {
    std::vector<std::string> cles;
    for (const auto app : toutesLesAppsEnEcoute)
        if (sortDuSon(app)) cles.emplace_back(cle(app));
    return cles;
}

// Opens a parenthesis that `fin` must close. With no tracked app and 3 processes, sortieChangee
// gets "sortie audio : aucune app suivie (3 processus en tout)".
std::string SuiviEnEcoute::ligneSortie(const std::vector<std::string>& cles, std::size_t nombre,
                                       std::string_view fin) {
    return "sortie audio : " + (cles.empty() ? std::string("aucune app suivie") : joint(cles)) + " (" +
           std::to_string(nombre) + std::string(fin);
}

void SuiviEnEcoute::sortieChangee() {
    if (estArrete_) return;
    ecris(ligneSortie(appsQuiSortent(), processusQuiSortent().size(), " processus en tout)"));
    recalcule("sortie audio", HorlogeContinue::now());
}

void SuiviEnEcoute::noteSortieAudio(std::set<std::string> bundles) {
    if (estArrete_ || surveilleSortieAudio_) return;
    if (bundles == sortieExterne_) return;
    // Read before the set is replaced. A change that touches no tracked app is stored but neither
    // logged nor recalculated.
    const auto avant = appsQuiSortent();
    sortieExterne_ = std::move(bundles);
    const auto apres = appsQuiSortent();
    if (avant == apres) return;
    ecris(ligneSortie(apres, sortieExterne_.size(), " processus en tout, donnés par l'app)"));
    recalcule("sortie audio", HorlogeContinue::now());
}

// ---- Choice of the source ----

void SuiviEnEcoute::regleChoixSource(ChoixSourceEnEcoute choix) {
    if (choix == choixSource_()) return;
    choixSource_.regle(choix);
    recalcule("choix de la source", HorlogeContinue::now());
}

void SuiviEnEcoute::recalcule(const std::string& cause, Instant recu) {
    // Visited from Podcasts to Spotify: when several start at once, Spotify gets the highest number, so the
    // choice prefers it.
    static constexpr std::array<AppEnEcoute, 3> ordre{AppEnEcoute::podcasts, AppEnEcoute::musique,
                                                      AppEnEcoute::spotify};
    std::map<AppEnEcoute, LectureEnEcoute> nouvelles;
    for (const auto app : ordre)
        if (const auto lecture = lectureEffective(app)) nouvelles.emplace(app, *lecture);
    // Finds the apps that begin to play by comparing with lectures_, which must therefore keep the
    // previous values until this loop ends.
    for (const auto app : ordre) {
        const auto nouvelle = nouvelles.find(app);
        if (nouvelle == nouvelles.end() || nouvelle->second != LectureEnEcoute::joue) continue;
        const auto ancienne = lectures_.find(app);
        if (ancienne != lectures_.end() && ancienne->second == LectureEnEcoute::joue) continue;
        auto& etat = record(app);
        // Staying in play keeps the number; resuming after a pause takes a new one. With the
        // counter at 4, Musique and Spotify starting together get 5 and 6, and Spotify is chosen.
        etat.debut = ++compteurLecture_;
        if (app == AppEnEcoute::podcasts) etat.aJoue = true;
    }
    const bool changees = nouvelles != lectures_;
    lectures_ = std::move(nouvelles);
    // choisitSource still reads the previous sourceRetenue_ during this call, to stay on a source
    // that has paused.
    sourceRetenue_ = choisitSource(lectures_);
    publie(construit(sourceRetenue_, lectures_), cause, recu);
    if (changees && surChangementLectures) {
        // Called through a copy, so the callback may replace the member while it runs; the new
        // state is already in place.
        const auto rappel = surChangementLectures;
        rappel();
    }
}

std::optional<LectureEnEcoute> SuiviEnEcoute::lectureEffective(AppEnEcoute app) const {
    const auto& etat = record(app);
    if (!etat.pid) return std::nullopt;
    // Podcasts is judged by its sound alone: silent after having played, it counts as paused;
    // silent without having played, it has no playback.
    if (app == AppEnEcoute::podcasts) {
        if (sortDuSon(app)) return LectureEnEcoute::joue;
        return etat.aJoue ? std::optional(LectureEnEcoute::enPause) : std::nullopt;
    }
    // What the player said wins over the sound: a stopped player gives nothing here, even if its
    // process still produces sound.
    if (etat.aParle) return etat.lecture;
    return sortDuSon(app) ? std::optional(LectureEnEcoute::joue) : std::nullopt;
}

// Prefers the playing app that started last, then the current source if it is paused, then the
// first paused player with a known track. Otherwise there is no source.
std::optional<AppEnEcoute> SuiviEnEcoute::choisitSource(const std::map<AppEnEcoute, LectureEnEcoute>& lectures) const {
    std::vector<AppEnEcoute> candidats;
    // A forced app is the sole candidate: while it has no playback, another app that plays is not
    // chosen in its place.
    if (const auto forcee = choixSource_().appForcee())
        candidats.push_back(*forcee);
    else
        candidats.assign(toutesLesAppsEnEcoute.begin(), toutesLesAppsEnEcoute.end());
    auto lectureDe = [&lectures](AppEnEcoute app) -> std::optional<LectureEnEcoute> {
        const auto trouvee = lectures.find(app);
        return trouvee == lectures.end() ? std::nullopt : std::optional(trouvee->second);
    };
    std::optional<AppEnEcoute> choisie;
    for (const auto app : candidats)
        if (lectureDe(app) == LectureEnEcoute::joue && (!choisie || record(app).debut > record(*choisie).debut))
            choisie = app;
    if (choisie) return choisie;
    if (sourceRetenue_ && std::find(candidats.begin(), candidats.end(), *sourceRetenue_) != candidats.end() &&
        lectureDe(*sourceRetenue_) == LectureEnEcoute::enPause)
        return sourceRetenue_;
    for (const auto app : candidats)
        if (app != AppEnEcoute::podcasts && lectureDe(app) == LectureEnEcoute::enPause && record(app).morceau)
            return app;
    return std::nullopt;
}

EtatEnEcoute SuiviEnEcoute::construit(std::optional<AppEnEcoute> app,
                                      const std::map<AppEnEcoute, LectureEnEcoute>& lectures) const {
    if (!app) return EtatEnEcoute::rienNeJoue();
    const auto lecture = lectures.find(*app);
    if (lecture == lectures.end()) return EtatEnEcoute::rienNeJoue();
    const auto& etat = record(*app);
    auto morceau = *app == AppEnEcoute::podcasts ? std::nullopt : etat.morceau;
    // Consent is part of the state, so a change of consent on the source is published even when
    // the track and playback stay the same.
    return EtatEnEcoute::depuis(SourceEnEcoute{*app, lecture->second, std::move(morceau), etat.pilotage});
}

void SuiviEnEcoute::publie(EtatEnEcoute nouveau, const std::string& cause, Instant recu) {
    // Makes recalcule cheap to call after any event: an equal state reaches neither the stream nor
    // the callback.
    if (nouveau == etat_()) return;
    // Stored before anyone is told, so a listener that reads the current state finds the new one.
    // The move comes last, after both other uses.
    etat_.regle(nouveau);
    flux_.publie(nouveau);
    if (surPublication) {
        const auto rappel = surPublication;
        rappel(PublicationEnEcoute{std::move(nouveau), cause, HorlogeContinue::now() - recu});
    }
}

} // namespace Auralin
