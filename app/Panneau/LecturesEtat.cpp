/*
 * Copies the application state into the plain structures that the header, the panel column and the
 * menu are built from. The panel's readings include the header's, already turned into its view
 * model, and the state's errors and source become display text here.
 */
#include "app/Panneau/LecturesEtat.hpp"

#include "app/Etat/Etat.hpp"
#include "app/Etat/TextesEnEcoute.hpp"
#include "app/Etat/TextesSources.hpp"

namespace Auralin {

LecturesEnTete lecturesEnTete(const Etat& etat) {
    LecturesEnTete lectures;
    lectures.source = etat.source();
    lectures.modeSource = etat.modeSource();
    lectures.enEcoute = etat.enEcoute();
    lectures.appEnEcoute = etat.appEnEcoute();
    lectures.lectureEnCours = etat.lectureEnCours();
    // This one reading stays a call: it holds the state by reference and asks it when invoked, so
    // the structure must not be used after the state is gone.
    lectures.joueSurUnAutreAppareil = [&etat](AppSuivie app) { return etat.joueSurUnAutreAppareil(app); };
    return lectures;
}

LecturesPanneau lecturesPanneau(const Etat& etat) {
    LecturesPanneau lectures;
    lectures.enTete = EnTete::de(lecturesEnTete(etat));
    lectures.pieces = etat.pieces();
    // Without an error the field stays empty, as does the source's name below when there is no
    // source.
    if (const auto& erreur = etat.erreurEnEcoute()) lectures.erreurLecture = Texte::erreur(*erreur);
    lectures.capture = etat.capture();
    if (const auto& source = etat.source()) lectures.source = Texte::source(*source);
    lectures.statistiques = etat.statistiques();
    lectures.reseauLocal = etat.autorisations().reseauLocal;
    lectures.recepteursAirPlay1Seul = etat.recepteursAirPlay1Seul();
    return lectures;
}

LecturesMenu lecturesMenu(const Etat& etat) {
    LecturesMenu lectures;
    lectures.modeSource = etat.modeSource();
    lectures.ouverture = etat.ouverture();
    // The stored wish travels beside the actual state because the menu's row needs it when that
    // state is unknown.
    lectures.preferenceOuverture = etat.preferences().ouvertureAuDemarrage();
    lectures.reprise = etat.preferences().reprendDernieresPieces();
    lectures.touches = etat.preferences().touchesVolume();
    lectures.problemeTouches = etat.problemeTouches();
    return lectures;
}

} // namespace Auralin
