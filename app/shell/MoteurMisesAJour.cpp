/*
 * Runs the update cycle: sleep, fetch the signed feed, compare versions, then show the find or
 * leave it waiting. The loop of planifie and the user's own checks share verifie, and enCours_
 * lets one check through at a time. What a check finds stays in trouvee_, which installe
 * downloads, checks and hands over. Blocking work goes to the global queues in closures that hold
 * copies, while the engine's state changes between the waits.
 */
#include "app/shell/MoteurMisesAJour.hpp"

#include "app/Etat/JsonBorne.hpp"
#include "app/shell/AdresseWeb.hpp"
#include "app/shell/SignatureEd25519.hpp"
#include "fondation/FileGlobale.hpp"
#include "fondation/Sommeil.hpp"
#include "plateforme/FichierAtomique.hpp"
#include "plateforme/FichierRegulier.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Auralin {

namespace {

// The first scheduled check of a run whose last check is long past waits this long, so that start-up is not
// slowed by it.
constexpr Duree delaiPremiereVerification = std::chrono::minutes(1);
constexpr std::size_t tailleReglagesMaximale = 64 * 1024;

} // namespace

MoteurMisesAJour::MoteurMisesAJour(asio::any_io_executor executeur, ReglagesMoteur reglages,
                                   DelegueMoteurMisesAJour& delegue, ServicesMoteur services)
    : executeur_(std::move(executeur)), reglages_(std::move(reglages)), delegue_(delegue),
      services_(std::move(services)) {
    // Read before demarre sets dejaLance_, so until then the flag speaks of an earlier run only.
    charge();
}

MoteurMisesAJour::~MoteurMisesAJour() {
    // The tasks look at their cancellation after each wait and touch nothing of the engine once it is set.
    if (tache_) tache_->annule();
    for (auto& verification : verifications_)
        verification.annule();
}

void MoteurMisesAJour::charge() {
    // A missing or damaged file is a first run: no choice made, no check done. Three members never take more.
    const auto lu = AuralinPlateforme::litFichierRegulier(reglages_.preferences, tailleReglagesMaximale);
    const auto document = lu.contenu ? lisJsonBorne(*lu.contenu).valeur : std::nullopt;
    if (!document || !document->is_object()) return;
    const auto& json = *document;
    // Each member is judged alone: one that is missing or of the wrong type keeps its default, and
    // the others still load.
    if (const auto choix = json.find("verificationsAutomatiques"); choix != json.end() && choix->is_boolean())
        choix_ = choix->get<bool>();
    if (const auto lance = json.find("dejaLance"); lance != json.end() && lance->is_boolean())
        dejaLance_ = lance->get<bool>();
    // Whole seconds since the epoch, the form enregistre writes.
    if (const auto derniere = json.find("derniereVerification"); derniere != json.end() && derniere->is_number_integer())
        derniereVerification_ = std::chrono::system_clock::time_point(std::chrono::seconds(derniere->get<std::int64_t>()));
}

asio::awaitable<void> MoteurMisesAJour::enregistre() const {
    nlohmann::json json{{"dejaLance", dejaLance_}};
    // Left out while no choice is made, so that the next run reads "not asked yet" and not a
    // refusal.
    if (choix_) json["verificationsAutomatiques"] = *choix_;
    if (derniereVerification_)
        json["derniereVerification"] =
            std::chrono::duration_cast<std::chrono::seconds>(derniereVerification_->time_since_epoch()).count();
    // The path and the text are copied in, because the closure runs on another thread and must not
    // read the engine's members there.
    auto ecris = [chemin = reglages_.preferences, contenu = json.dump()] {
        try {
            AuralinPlateforme::creeDossiers(chemin.parent_path(), 0700);
            AuralinPlateforme::ecrisAtomiquement(chemin, contenu, 0600);
        } catch (const std::exception&) {
            // Not kept: the next run asks and checks again, nothing worse.
        }
    };
    co_await surFileGlobale(FileGlobale::utilitaire, std::move(ecris));
}

void MoteurMisesAJour::demarre() {
    if (tache_) return;
    // Both settings are looked at before anything changes: after a throw tache_ is still empty and
    // estDemarre answers false.
    if (!estAdresseHttps(reglages_.adresseFlux))
        throw ErreurMiseAJour("l'adresse du flux n'est pas en https", "reglages", 1);
    if (reglages_.clePublique.size() != 32)
        throw ErreurMiseAJour("la clé publique ne fait pas 32 octets", "reglages", 2);
    // Without a way to ask the user, the permission to ask stands for the answer: checks only notify, and
    // nothing is installed without the user's word.
    if (!choix_ && delegue_.demanderPermissionVerifications()) choix_ = true;
    // Only set in memory here; planifie writes it to the file as its first step.
    dejaLance_ = true;
    tache_ = lance(executeur_, planifie());
}

asio::awaitable<void> MoteurMisesAJour::regleVerificationsAutomatiques(bool oui) {
    // Takes effect before the file is written. A wait already begun keeps its length, since
    // planifie reads the choice when it wakes.
    choix_ = oui;
    co_await enregistre();
}

// With an interval of 24 h, a last check 20 h ago gives 4 h. One 30 h ago gives -6 h, raised to
// one minute. One dated 2 h ahead, after the clock was set back, gives 26 h, cut to 24 h. The
// inner max keeps the bounds in order for an interval under a minute, as std::clamp requires.
Duree MoteurMisesAJour::premiereAttente() const {
    if (!verificationsAutomatiques()) return reglages_.intervalle;
    if (!derniereVerification_) return delaiPremiereVerification;
    // Counted from the last check of an earlier run, on the wall clock, which runs across runs.
    const auto ecoule = std::chrono::duration_cast<Duree>(std::chrono::system_clock::now() - *derniereVerification_);
    return std::clamp(reglages_.intervalle - ecoule, delaiPremiereVerification,
                      std::max(reglages_.intervalle, delaiPremiereVerification));
}

asio::awaitable<void> MoteurMisesAJour::planifie() {
    // peutVerifier stays false until this write has ended. A write that fails is swallowed in
    // enregistre, so the flag below is set all the same.
    co_await enregistre();
    if (co_await estAnnulee()) co_return;
    demarrageNote_ = true;
    for (Duree attente = premiereAttente();; attente = reglages_.intervalle) {
        const bool dormi = co_await dors(attente);
        if (!dormi) co_return;
        // Asked anew at each turn: with automatic checks off the loop goes on sleeping, and
        // turning them on needs no restart of the engine.
        if (verificationsAutomatiques()) co_await verifie(GenreVerification::planifiee);
        if (co_await estAnnulee()) co_return;
    }
}

void MoteurMisesAJour::verifiePourUtilisateur() {
    // The tasks are kept so that the destructor can cancel them; without this sweep the list would
    // grow with each check.
    std::erase_if(verifications_, [](const Tache<void>& tache) { return tache.estFinie(); });
    verifications_.push_back(lance(executeur_, verifie(GenreVerification::demandee)));
}

asio::awaitable<void> MoteurMisesAJour::verifie(GenreVerification genre) {
    // A check asked for during another ends here without a word to the delegate or the services;
    // peutVerifier tells a caller beforehand.
    if (enCours_) co_return;
    // Comes before the time is noted, so a refused check does not count as the last one.
    if (auto refus = delegue_.refuseVerification(genre)) {
        delegue_.verificationFinie(genre, &*refus);
        if (genre == GenreVerification::demandee && services_.presenteEchec) services_.presenteEchec(*refus);
        co_return;
    }
    // Set before the first wait, or another check could start while this one is suspended.
    enCours_ = true;
    // Noted at the start, whatever the outcome: a feed that cannot be reached is not asked again
    // at once by the next run.
    derniereVerification_ = std::chrono::system_clock::now();
    co_await enregistre();
    if (co_await estAnnulee()) co_return;
    std::optional<ErreurMiseAJour> erreur;
    try {
        auto telecharge = [telecharge = services_.telecharge, adresse = reglages_.adresseFlux] {
            return telecharge(adresse, tailleMaxFlux);
        };
        const auto file = genre == GenreVerification::demandee ? FileGlobale::initieeParUtilisateur
                                                               : FileGlobale::utilitaire;
        const auto corps = co_await surFileGlobale(file, std::move(telecharge));
        if (co_await estAnnulee()) co_return;
        const auto flux = lisFluxSigne(corps, reglages_.clePublique);
        if (estPlusRecente(flux.version, reglages_.versionCourante)) {
            // Kept before enAttente_ changes: the delegate hears that the user looked only if a
            // scheduled find was waiting.
            const bool attendait = enAttente_;
            trouvee_ = flux;
            if (genre == GenreVerification::demandee || delegue_.montreMiseAJourPlanifiee()) {
                enAttente_ = false;
                delegue_.vaMontrer(flux, true, genre);
                // Points into trouvee_, so the receiver must copy what it needs beyond the call: a
                // later find or an installation changes it.
                if (services_.presente) services_.presente(&*trouvee_);
                if (attendait) delegue_.regardeeParUtilisateur();
            } else {
                enAttente_ = true;
                delegue_.vaMontrer(flux, false, genre);
            }
        } else if (genre == GenreVerification::demandee && services_.presente) {
            services_.presente(nullptr);
        }
    } catch (const ErreurMiseAJour& e) {
        erreur = e;
    }
    // Lowered before the delegate hears of the end, so that peutVerifier no longer counts this
    // check when asked from there.
    enCours_ = false;
    if (erreur) delegue_.erreurMiseAJour(*erreur);
    delegue_.verificationFinie(genre, erreur ? &*erreur : nullptr);
    // A scheduled check fails quietly: only the user's own check is answered.
    if (erreur && genre == GenreVerification::demandee && services_.presenteEchec) services_.presenteEchec(*erreur);
}

asio::awaitable<ResultatInstallation> MoteurMisesAJour::installe() {
    if (!trouvee_) throw ErreurMiseAJour("aucune mise à jour trouvée", "installation", 1);
    // A copy, because a check may replace trouvee_ during the download: size, signature and
    // installation must all concern the same version.
    const FluxMiseAJour flux = *trouvee_;
    std::optional<ErreurMiseAJour> erreur;
    try {
        auto telecharge = [telecharge = services_.telecharge, flux] {
            // The announced size is also the download's limit; a shorter body is caught by the
            // comparison below.
            return telecharge(flux.adresse, static_cast<std::size_t>(flux.taille));
        };
        auto artefact = co_await surFileGlobale(FileGlobale::initieeParUtilisateur, std::move(telecharge));
        if (co_await estAnnulee()) co_return ResultatInstallation{false, {}};
        if (artefact.size() != flux.taille)
            throw ErreurMiseAJour("l'artefact n'a pas la taille annoncée", "signature", 2);
        if (!signatureEd25519Valide(reglages_.clePublique, artefact, flux.signature))
            throw ErreurMiseAJour("signature de l'artefact invalide", "signature", 3);
        // Built only after both checks, and it takes over the very bytes that passed them.
        auto pose = [installe = services_.installe, artefact = std::move(artefact), flux] {
            return installe(artefact, flux);
        };
        auto resultat = co_await surFileGlobale(FileGlobale::initieeParUtilisateur, std::move(pose));
        // The result is still returned, as the new copy may already be in place.
        if (co_await estAnnulee()) co_return resultat;
        // Another call of installe now throws until a check finds a version again. A failure does
        // not come this way, so trouvee_ stays and the installation can be tried again without a
        // new check.
        trouvee_.reset();
        enAttente_ = false;
        delegue_.finDuParcours();
        co_return resultat;
    } catch (const ErreurMiseAJour& e) {
        erreur = e;
    }
    delegue_.erreurMiseAJour(*erreur);
    delegue_.finDuParcours();
    throw *erreur;
}

// trouvee_ is kept: the version put off can still be installed.
void MoteurMisesAJour::renonce() { delegue_.finDuParcours(); }

} // namespace Auralin
