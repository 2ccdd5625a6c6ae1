#include "app/EnEcoute/SuiviEnEcoute.hpp"

#include "fondation/Sommeil.hpp"

#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <utility>

namespace Auralin {

namespace {

using namespace std::chrono_literals;

// An identifier is the app's own, or one of its auxiliary processes' ("bundle.…").
bool estDeLApp(const std::string& identifiant, AppEnEcoute app) {
    const auto bundle = valeurBrute(app);
    return identifiant == bundle ||
           (identifiant.size() > bundle.size() && identifiant.starts_with(bundle) && identifiant[bundle.size()] == '.');
}

std::string joins(const std::vector<std::string>& parties) {
    std::string texte;
    for (const auto& partie : parties) {
        if (!texte.empty()) texte += ", ";
        texte += partie;
    }
    return texte;
}

} // namespace

asio::awaitable<void> SuiviEnEcoute::apresLOperationCourante() {
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
}

std::shared_ptr<SuiviEnEcoute> SuiviEnEcoute::cree(asio::any_io_executor executeur, ServicesEnEcoute services,
                                                   ChoixSourceEnEcoute choixSource, bool surveilleSortieAudio) {
    std::shared_ptr<SuiviEnEcoute> suivi(
        new SuiviEnEcoute(std::move(executeur), std::move(services), choixSource, surveilleSortieAudio));
    suivi->demarre();
    return suivi;
}

SuiviEnEcoute::SuiviEnEcoute(asio::any_io_executor executeur, ServicesEnEcoute services,
                             ChoixSourceEnEcoute choixSource, bool surveilleSortieAudio)
    : choixSource_(registre_, choixSource), executeur_(std::move(executeur)), services_(std::move(services)),
      surveilleSortieAudio_(surveilleSortieAudio),
      telechargeur_(std::make_shared<TelechargeurPochettes>(services_.recupere)) {
    for (const auto app : toutesLesAppsEnEcoute)
        apps_.emplace(app, EtatApp::parDefaut(app));
}

SuiviEnEcoute::~SuiviEnEcoute() { arrete(); }

void SuiviEnEcoute::demarre() {
    std::weak_ptr<SuiviEnEcoute> faible = weak_from_this();
    if (surveilleSortieAudio_ && services_.surveilleSortie) {
        sortieAudio_ = services_.surveilleSortie();
        if (sortieAudio_)
            sortieAudio_->demarre([faible] {
                if (auto suivi = faible.lock()) suivi->sortieChangee();
            });
    }
    if (services_.ecouteNotifications)
        recepteur_ = services_.ecouteNotifications([faible](InfoLecteur info) {
            const auto recu = HorlogeContinue::now();
            if (auto suivi = faible.lock()) suivi->recoit(info, recu);
        });
    if (services_.suisLecteurs)
        observationApps_ = services_.suisLecteurs(
            [faible](AppEnEcoute app, std::optional<std::int32_t> pid) {
                if (auto suivi = faible.lock()) suivi->notePresence(app, pid);
            },
            [faible] {
                if (auto suivi = faible.lock()) suivi->presencePrete();
            });
    else
        presencePrete();
}

// ---- What runs ----

void SuiviEnEcoute::notePresence(AppEnEcoute app, std::optional<std::int32_t> pid) {
    if (estArrete_) return;
    if (pid)
        pidsBus_[app] = *pid;
    else
        pidsBus_.erase(app);
    if (presenceConnue_) appsChangees(false);
}

void SuiviEnEcoute::presencePrete() {
    if (estArrete_ || presenceConnue_) return;
    presenceConnue_ = true;
    appsChangees(true);
}

void SuiviEnEcoute::noteConnexionsSon(std::vector<ConnexionSon> connexions) {
    if (estArrete_) return;
    std::sort(connexions.begin(), connexions.end());
    if (connexions == connexionsSon_) return;
    connexionsSon_ = std::move(connexions);
    if (presenceConnue_) appsChangees(false);
}

std::optional<std::int32_t> SuiviEnEcoute::processusOuvert(AppEnEcoute app) const {
    if (const auto trouve = pidsBus_.find(app); trouve != pidsBus_.end()) return trouve->second;
    // Podcasts has no player on the bus: it runs while it holds a connection to the sound server.
    if (app != AppEnEcoute::podcasts) return std::nullopt;
    for (const auto& connexion : connexionsSon_)
        if (estDeLApp(connexion.bundle, app)) return connexion.pid;
    return std::nullopt;
}

void SuiviEnEcoute::appsChangees(bool lancement) {
    if (estArrete_) return;
    std::vector<std::string> changements;
    bool verifierPlusTard = false;
    for (const auto app : toutesLesAppsEnEcoute) {
        auto pid = processusOuvert(app);
        auto& etat = record(app);
        // A player whose name went while its process still runs may only be between two names: it is looked
        // at again a second later, ten times at most in a row.
        if (!pid && etat.pid && services_.processusExiste && services_.processusExiste(*etat.pid)) {
            if (relecturesApps_ <= 9) {
                pid = etat.pid;
                verifierPlusTard = true;
            }
        }
        if (pid == etat.pid) continue;
        if (const auto trouvee = relectures_.find(app); trouvee != relectures_.end()) {
            const auto tache = trouvee->second.tache;
            relectures_.erase(trouvee);
            tache.annule();
        }
        if (const auto trouvee = chargementsPochette_.find(app); trouvee != chargementsPochette_.end()) {
            const auto tache = trouvee->second.tache;
            chargementsPochette_.erase(trouvee);
            tache.annule();
        }
        etat = EtatApp::parDefaut(app, pid);
        changements.push_back(std::string(pid ? "ouverture " : "fermeture ") + std::string(cle(app)));
        if (pid) {
            if (lancement)
                lanceRelecture(app, std::nullopt, Duree::zero(), false);
            else
                lanceRelecture(app, std::nullopt, 1s, true);
        }
    }
    relisAppsPlusTard(verifierPlusTard);
    if (changements.empty()) return;
    const auto liste = joins(changements);
    if (lancement) {
        ecris("demarrage : " + liste);
        recalcule("demarrage", HorlogeContinue::now());
    } else {
        ecris(liste);
        recalcule(liste, HorlogeContinue::now());
    }
}

void SuiviEnEcoute::relisAppsPlusTard(bool voulu) {
    if (!voulu) {
        relecturesApps_ = 0;
        return;
    }
    if (relectureApps_) return;
    ++relecturesApps_;
    ecris("apps ouvertes : une app dite fermée par le bus de session tourne encore, relue dans 1 s");
    std::weak_ptr<SuiviEnEcoute> faible = weak_from_this();
    relectureApps_ = lance(executeur_, [faible]() -> asio::awaitable<void> {
        co_await dors(1s);
        if (co_await estAnnulee()) co_return;
        auto suivi = faible.lock();
        if (!suivi) co_return;
        suivi->relectureApps_.reset();
        suivi->appsChangees(false);
    });
}

// ---- Notifications ----

void SuiviEnEcoute::recoit(const InfoLecteur& info, Instant recu) {
    if (estArrete_) return;
    const auto app = info.app;
    auto& etat = record(app);
    ++etat.generation;
    if (!etat.pid) etat.pid = processusOuvert(app);
    bool chargementVoulu = false;
    if (info.aParle) {
        etat.aParle = true;
        etat.lecture = info.lecture;
    }
    if (info.aParle && !info.lecture) {
        etat.morceau.reset();
        etat.cleMorceau.reset();
    } else if (info.aParle || info.titre || info.artiste) {
        auto cleMorceau = info.identifiant ? *info.identifiant : cleComposee(info.titre, info.artiste, info.album);
        std::optional<PochetteEnEcoute> pochette;
        if (etat.cleMorceau == cleMorceau && etat.morceau) pochette = etat.morceau->pochette;
        chargementVoulu = !pochette && etat.pochetteEchouee != cleMorceau;
        etat.morceau = MorceauEnEcoute{info.titre, info.artiste, info.album, std::move(pochette)};
        etat.cleMorceau = std::move(cleMorceau);
    }
    if (const auto trouvee = chargementsPochette_.find(app);
        trouvee != chargementsPochette_.end() && trouvee->second.cle != etat.cleMorceau)
        annuleChargementPochette(app, "morceau changé");
    std::string mot = "?";
    if (info.lecture)
        mot = *info.lecture == LectureEnEcoute::joue ? "joue" : "pause";
    else if (info.aParle)
        mot = "arrete";
    const auto nom = "notification " + std::string(cle(app)) + " " + mot;
    ecris(nom + " [" + info.format + "]");
    recalcule(nom, recu);
    if (chargementVoulu) lanceChargementPochette(app, true, recu);
}

// ---- Sound output ----

bool SuiviEnEcoute::sortDuSon(AppEnEcoute app) const {
    if (surveilleSortieAudio_ && !sortieAudio_) return false;
    const auto ensemble = surveilleSortieAudio_ ? sortieAudio_->processusQuiSortent() : sortieExterne_;
    return std::any_of(ensemble.begin(), ensemble.end(),
                       [app](const std::string& identifiant) { return estDeLApp(identifiant, app); });
}

std::vector<std::string> SuiviEnEcoute::processusQuiSortent() const {
    if (!surveilleSortieAudio_) return {sortieExterne_.begin(), sortieExterne_.end()};
    if (!sortieAudio_) return {};
    const auto ensemble = sortieAudio_->processusQuiSortent();
    return {ensemble.begin(), ensemble.end()};
}

namespace {
std::string ligneSortie(const std::vector<std::string>& cles, std::size_t nombre, std::string_view fin) {
    return "sortie audio : " + (cles.empty() ? std::string("aucune app suivie") : joins(cles)) + " (" +
           std::to_string(nombre) + std::string(fin);
}
} // namespace

void SuiviEnEcoute::sortieChangee() {
    if (estArrete_) return;
    std::vector<std::string> cles;
    for (const auto app : toutesLesAppsEnEcoute)
        if (sortDuSon(app)) cles.emplace_back(cle(app));
    ecris(ligneSortie(cles, processusQuiSortent().size(), " processus en tout)"));
    recalcule("sortie audio", HorlogeContinue::now());
}

void SuiviEnEcoute::noteSortieAudio(std::set<std::string> bundles) {
    if (estArrete_ || surveilleSortieAudio_) return;
    if (bundles == sortieExterne_) return;
    auto quiSortent = [this] {
        std::vector<std::string> cles;
        for (const auto app : toutesLesAppsEnEcoute)
            if (sortDuSon(app)) cles.emplace_back(cle(app));
        return cles;
    };
    const auto avant = quiSortent();
    sortieExterne_ = std::move(bundles);
    const auto apres = quiSortent();
    if (avant == apres) return;
    ecris(ligneSortie(apres, sortieExterne_.size(), " processus en tout, donnés par l'app)"));
    recalcule("sortie audio", HorlogeContinue::now());
}

// ---- Re-reads ----

void SuiviEnEcoute::lanceRelecture(AppEnEcoute app, std::optional<std::string> cause, Duree attente,
                                   bool nouvelEssaiSurDelai) {
    if (app == AppEnEcoute::podcasts || estArrete_) return;
    const auto& etat = record(app);
    if (!etat.pid) return;
    auto texte = cause ? std::move(*cause) : "apple-events " + std::string(cle(app));
    if (const auto trouvee = relectures_.find(app); trouvee != relectures_.end()) trouvee->second.tache.annule();
    const auto id = ++compteurTaches_;
    const int essais = nouvelEssaiSurDelai ? 2 : 1;
    auto tache = lance(executeur_, relecture(weak_from_this(), app, *etat.pid, std::move(texte), attente, essais, id));
    relectures_[app] = TacheSuivie{id, std::nullopt, std::move(tache)};
}

asio::awaitable<void> SuiviEnEcoute::relecture(std::weak_ptr<SuiviEnEcoute> faible, AppEnEcoute app,
                                               std::int32_t pid, std::string cause, Duree attente, int essais,
                                               std::uint64_t id) {
    co_await apresLOperationCourante();
    for (int essai = 1; essai <= essais; ++essai) {
        const auto pause = essai == 1 ? attente : Duree(2s);
        // An interrupted sleep is no error: the cancellation is looked at right after.
        if (pause > Duree::zero()) co_await dors(pause);
        if (co_await estAnnulee()) co_return;
        if (faible.expired()) co_return;
        auto lecture = rafraichit(faible, app, pid, cause);
        const auto erreur = co_await std::move(lecture);
        if (essai < essais && erreur && erreur->cas() == ErreurEnEcoute::Cas::delaiDepasse) {
            if (auto suivi = faible.lock()) suivi->ecris(cause + " : nouvel essai dans 2 s");
            continue;
        }
        break;
    }
    if (auto suivi = faible.lock())
        if (const auto trouvee = suivi->relectures_.find(app);
            trouvee != suivi->relectures_.end() && trouvee->second.id == id)
            suivi->relectures_.erase(trouvee);
}

void SuiviEnEcoute::actualise() {
    if (estArrete_) return;
    std::vector<AppEnEcoute> aRelire;
    std::vector<std::string> cles;
    for (const auto app : toutesLesAppsEnEcoute) {
        const auto& etat = record(app);
        if (app == AppEnEcoute::podcasts || !etat.pid || etat.pilotage == PilotageEnEcoute::autorise) continue;
        aRelire.push_back(app);
        cles.emplace_back(cle(app));
    }
    ecris("actualise : " + (cles.empty() ? std::string("aucune app à relire") : joins(cles)));
    for (const auto app : aRelire)
        lanceRelecture(app, "actualise " + std::string(cle(app)), Duree::zero(), false);
}

// ---- Commands and consent ----

asio::awaitable<void> SuiviEnEcoute::pause(std::optional<AppEnEcoute> app) {
    co_await commande(CommandeAE::pause, app);
}
asio::awaitable<void> SuiviEnEcoute::reprend(std::optional<AppEnEcoute> app) {
    co_await commande(CommandeAE::lecture, app);
}
asio::awaitable<void> SuiviEnEcoute::suivant(std::optional<AppEnEcoute> app) {
    co_await commande(CommandeAE::suivant, app);
}

asio::awaitable<void> SuiviEnEcoute::commande(CommandeAE commande, std::optional<AppEnEcoute> demandee) {
    // Alive until the player has answered, whatever its owner does meanwhile.
    const auto garde = shared_from_this();
    const auto& source = etat_().source();
    if (!demandee && !source) throw ErreurEnEcoute::rienNeJoue();
    const auto app = demandee ? *demandee : source->app;
    if (app == AppEnEcoute::podcasts) throw ErreurEnEcoute::pilotageImpossible(app);
    const auto pid = processusOuvert(app);
    if (!pid) throw ErreurEnEcoute::appFermee(app);
    const auto recu = HorlogeContinue::now();
    auto envoi = services_.commande;
    auto reponse = envoi(commande, app, *pid, demandeAutorisationAuxCommandes);
    const auto erreur = co_await std::move(reponse);
    if (!erreur) {
        if (record(app).pilotage != PilotageEnEcoute::autorise) {
            noteAutorisee(app);
            recalcule("autorisation " + std::string(cle(app)), recu);
        }
        co_return;
    }
    notePilotage(app, *erreur);
    recalcule("commande " + std::string(cle(app)) + " : " + std::string(erreur->cle()), recu);
    throw *erreur;
}

asio::awaitable<PilotageEnEcoute> SuiviEnEcoute::demandeAutorisation(AppEnEcoute app) {
    const auto garde = shared_from_this();
    if (app == AppEnEcoute::podcasts) co_return PilotageEnEcoute::impossible;
    const auto pid = processusOuvert(app);
    if (!pid) throw ErreurEnEcoute::appFermee(app);
    const auto recu = HorlogeContinue::now();
    auto verification = services_.verifieAutorisation;
    auto reponse = verification(app, *pid, true);
    const auto erreur = co_await std::move(reponse);
    if (erreur && erreur->cas() == ErreurEnEcoute::Cas::appFermee) throw *erreur;
    if (erreur)
        notePilotage(app, *erreur);
    else
        noteAutorisee(app);
    recalcule("autorisation " + std::string(cle(app)), recu);
    co_return record(app).pilotage;
}

void SuiviEnEcoute::noteAutorisee(AppEnEcoute app) {
    auto& etat = record(app);
    if (etat.pilotage == PilotageEnEcoute::autorise) return;
    etat.pilotage = PilotageEnEcoute::autorise;
    // The first command that goes through reads the player: it may now say what it plays.
    lanceRelecture(app, std::nullopt, Duree::zero(), false);
}

void SuiviEnEcoute::notePilotage(AppEnEcoute app, const ErreurEnEcoute& erreur) {
    auto& etat = record(app);
    switch (erreur.cas()) {
    case ErreurEnEcoute::Cas::autorisationADemander:
        etat.pilotage = PilotageEnEcoute::aDemander;
        break;
    case ErreurEnEcoute::Cas::autorisationRefusee:
        etat.pilotage = PilotageEnEcoute::refuse;
        if (etat.morceau) etat.morceau->pochette.reset();
        annuleChargementPochette(app, "pilotage refusé");
        break;
    default:
        break;
    }
}

// ---- Artwork tasks ----

void SuiviEnEcoute::lanceChargementPochette(AppEnEcoute app, bool lirePochette, Instant recu) {
    if (app == AppEnEcoute::podcasts || estArrete_) return;
    const auto& etat = record(app);
    if (!etat.pid || !etat.cleMorceau) return;
    if (const auto trouvee = chargementsPochette_.find(app);
        trouvee != chargementsPochette_.end() && trouvee->second.cle == etat.cleMorceau)
        return;
    // Only an address whose bytes are not there yet is downloaded.
    std::optional<std::string> url;
    if (etat.morceau && etat.morceau->pochette && !etat.morceau->pochette->donnees())
        url = etat.morceau->pochette->url();
    if (!lirePochette && !url) return;
    if (const auto trouvee = chargementsPochette_.find(app); trouvee != chargementsPochette_.end()) {
        const auto tache = trouvee->second.tache;
        chargementsPochette_.erase(trouvee);
        tache.annule();
    }
    const auto id = ++compteurTaches_;
    const std::optional<std::string> titre = etat.morceau ? etat.morceau->titre : std::nullopt;
    auto tache = lance(executeur_, suisChargement(weak_from_this(), app, *etat.pid, *etat.cleMorceau, titre,
                                                  lirePochette, std::move(url), recu, id));
    chargementsPochette_[app] = TacheSuivie{id, etat.cleMorceau, std::move(tache)};
}

asio::awaitable<void> SuiviEnEcoute::suisChargement(std::weak_ptr<SuiviEnEcoute> faible, AppEnEcoute app,
                                                    std::int32_t pid, std::string cle,
                                                    std::optional<std::string> titre, bool lire,
                                                    std::optional<std::string> url, Instant recu, std::uint64_t id) {
    co_await apresLOperationCourante();
    auto chargement = chargePochette(faible, app, pid, std::move(cle), std::move(titre), lire, std::move(url), recu);
    co_await std::move(chargement);
    if (auto suivi = faible.lock())
        if (const auto trouvee = suivi->chargementsPochette_.find(app);
            trouvee != suivi->chargementsPochette_.end() && trouvee->second.id == id)
            suivi->chargementsPochette_.erase(trouvee);
}

void SuiviEnEcoute::annuleChargementPochette(AppEnEcoute app, const std::string& raison) {
    const auto trouvee = chargementsPochette_.find(app);
    if (trouvee == chargementsPochette_.end()) return;
    const auto tache = trouvee->second.tache;
    chargementsPochette_.erase(trouvee);
    tache.annule();
    ecris("pochette " + std::string(cle(app)) + " : chargement annulé (" + raison + ")");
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
    for (const auto app : ordre) {
        const auto nouvelle = nouvelles.find(app);
        if (nouvelle == nouvelles.end() || nouvelle->second != LectureEnEcoute::joue) continue;
        const auto ancienne = lectures_.find(app);
        if (ancienne != lectures_.end() && ancienne->second == LectureEnEcoute::joue) continue;
        auto& etat = record(app);
        etat.debut = ++compteurLecture_;
        if (app == AppEnEcoute::podcasts) etat.aJoue = true;
    }
    const bool changees = nouvelles != lectures_;
    lectures_ = std::move(nouvelles);
    sourceRetenue_ = choisitSource(lectures_);
    publie(construit(sourceRetenue_, lectures_), cause, recu);
    if (changees && surChangementLectures) {
        const auto rappel = surChangementLectures;
        rappel();
    }
}

std::optional<LectureEnEcoute> SuiviEnEcoute::lectureEffective(AppEnEcoute app) const {
    const auto& etat = record(app);
    if (!etat.pid) return std::nullopt;
    if (app == AppEnEcoute::podcasts) {
        if (sortDuSon(app)) return LectureEnEcoute::joue;
        return etat.aJoue ? std::optional(LectureEnEcoute::enPause) : std::nullopt;
    }
    if (etat.aParle) return etat.lecture;
    return sortDuSon(app) ? std::optional(LectureEnEcoute::joue) : std::nullopt;
}

std::optional<AppEnEcoute> SuiviEnEcoute::choisitSource(const std::map<AppEnEcoute, LectureEnEcoute>& lectures) const {
    std::vector<AppEnEcoute> candidats;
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
    return EtatEnEcoute::depuis(SourceEnEcoute{*app, lecture->second, std::move(morceau), etat.pilotage});
}

void SuiviEnEcoute::publie(EtatEnEcoute nouveau, const std::string& cause, Instant recu) {
    if (nouveau == etat_()) return;
    etat_.regle(nouveau);
    flux_.publie(nouveau);
    if (surPublication) {
        const auto rappel = surPublication;
        rappel(PublicationEnEcoute{std::move(nouveau), cause, HorlogeContinue::now() - recu});
    }
}

// ---- Reads by the owner ----

Flux<EtatEnEcoute>::Abonnement SuiviEnEcoute::flux() {
    if (estArrete_) {
        // The current state, then the end: a stream that ended keeps the last state it published, which a
        // command after the stop may have changed.
        Flux<EtatEnEcoute> fini(etat_());
        fini.termine();
        return fini.abonne(gardeFlux);
    }
    return flux_.abonne(gardeFlux);
}

bool SuiviEnEcoute::aDitSaLecture(AppEnEcoute app) const { return record(app).aParle; }

std::vector<DiagnosticApp> SuiviEnEcoute::diagnostic() const {
    std::vector<DiagnosticApp> diagnostics;
    for (const auto app : toutesLesAppsEnEcoute) {
        const auto& etat = record(app);
        const auto effective = lectureEffective(app);
        std::string lecture = "aucune";
        if (effective) lecture = *effective == LectureEnEcoute::joue ? "joue" : "pause";
        std::string signalee = "inconnue";
        if (etat.aParle)
            signalee = !etat.lecture ? "arretee" : *etat.lecture == LectureEnEcoute::joue ? "joue" : "pause";
        diagnostics.push_back(DiagnosticApp{app, etat.pid.has_value(), lecture, signalee, sortDuSon(app),
                                            etat.pilotage});
    }
    return diagnostics;
}

asio::awaitable<void> SuiviEnEcoute::attendsDemarrage() {
    const auto garde = shared_from_this();
    std::vector<Tache<void>> taches;
    for (const auto& [app, suivie] : relectures_)
        taches.push_back(suivie.tache);
    for (const auto& tache : taches)
        co_await tache.resultat();
    taches.clear();
    for (const auto& [app, suivie] : chargementsPochette_)
        taches.push_back(suivie.tache);
    for (const auto& tache : taches)
        co_await tache.resultat();
}

void SuiviEnEcoute::arrete() {
    if (estArrete_) return;
    estArrete_ = true;
    recepteur_.reset();
    if (sortieAudio_) {
        sortieAudio_->arrete();
        sortieAudio_.reset();
    }
    observationApps_.reset();
    for (const auto& [app, suivie] : relectures_)
        suivie.tache.annule();
    for (const auto& [app, suivie] : chargementsPochette_)
        suivie.tache.annule();
    if (relectureApps_) relectureApps_->annule();
    relectureApps_.reset();
    relectures_.clear();
    chargementsPochette_.clear();
    surChangementLectures = nullptr;
    flux_.termine();
}

void SuiviEnEcoute::ecris(const std::string& ligne) const {
    if (surEvenement) surEvenement(ligne);
}

} // namespace Auralin
