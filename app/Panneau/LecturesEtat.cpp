#include "app/Panneau/LecturesEtat.hpp"

#include "app/Etat/Etat.hpp"
#include "app/Etat/TextesEnEcoute.hpp"
#include "app/Etat/TextesSources.hpp"

namespace Auralin {

namespace {

std::optional<AppSuivie> appSuivieDe(AppEnEcoute app) {
    for (AppSuivie suivie : toutesLesApps)
        if (appEnEcoute(suivie) == app) return suivie;
    return std::nullopt;
}

// What the now-playing tracker publishes, a preview's override first.
EtatEnEcoute enEcoute(const Etat& etat) {
    return etat.enEcouteFactice().value_or(EtatEnEcoute::rienNeJoue());
}

// The local network as the user sees it: granted once a speaker was seen, probably refused when the wait
// after launch ended without one, waited for until then.
AutorisationReseauLocal reseauLocal(const Etat& etat) {
    if (const auto& factices = etat.autorisationsFactices()) return factices->reseauLocal;
    if (etat.premierePieceVue()) return AutorisationReseauLocal::accordee;
    return etat.attenteReseauFinie() ? AutorisationReseauLocal::probablementRefusee
                                     : AutorisationReseauLocal::enAttente;
}

} // namespace

LecturesEnTete lecturesEnTete(const Etat& etat) {
    LecturesEnTete lectures;
    lectures.source = etat.source();
    lectures.modeSource = etat.modeSource();
    lectures.enEcoute = enEcoute(etat);
    if (const auto& source = lectures.enEcoute.source()) lectures.appEnEcoute = appSuivieDe(source->app);
    lectures.lectureEnCours = etat.lectureEnCours();
    lectures.joueSurUnAutreAppareil = [&etat](AppSuivie app) { return etat.appsAilleurs().contains(app); };
    return lectures;
}

LecturesPanneau lecturesPanneau(const Etat& etat) {
    LecturesPanneau lectures;
    lectures.enTete = EnTete::de(lecturesEnTete(etat));
    lectures.pieces = etat.pieces();
    if (const auto& erreur = etat.erreurEnEcoute()) lectures.erreurLecture = Texte::erreur(*erreur);
    lectures.capture = etat.capture();
    if (const auto& source = etat.source()) lectures.source = Texte::source(*source);
    lectures.statistiques = etat.statistiques();
    lectures.reseauLocal = reseauLocal(etat);
    return lectures;
}

LecturesMenu lecturesMenu(const Etat& etat) {
    LecturesMenu lectures;
    lectures.modeSource = etat.modeSource();
    lectures.ouverture = etat.ouverture();
    lectures.preferenceOuverture = etat.preferences().ouvertureAuDemarrage();
    lectures.reprise = etat.preferences().reprendDernieresPieces();
    lectures.touches = etat.preferences().touchesVolume();
    lectures.problemeTouches = etat.problemeTouches();
    return lectures;
}

} // namespace Auralin
