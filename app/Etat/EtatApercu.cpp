// Preview states: rooms and statuses shown without a sender.

#include "app/Etat/EnvoiFactice.hpp"
#include "app/Etat/Etat.hpp"

namespace Auralin {

namespace {

// What a followed app plays when the preview does not say: the sample track, commands allowed; Podcasts is
// followed by its sound only, so it has no track and takes no commands.
EtatEnEcoute enEcouteDe(AppSuivie app, bool lecture) {
    // Starts with no track and no commands, which is the Podcasts case; the branch below fills in
    // both for the other apps.
    SourceEnEcoute source{appEnEcoute(app), lecture ? LectureEnEcoute::joue : LectureEnEcoute::enPause,
                          std::nullopt, PilotageEnEcoute::impossible};
    if (app != AppSuivie::podcasts) {
        source.pilotage = PilotageEnEcoute::autorise;
        source.morceau = MorceauEnEcoute{"Titre d'exemple", "Artiste d'exemple", std::nullopt, std::nullopt};
    }
    return EtatEnEcoute::depuis(std::move(source));
}

// Used when a preview gives no permissions of its own: network and capture granted, accessibility
// not.
EtatAutorisations autorisationsParDefaut() {
    return {AutorisationReseauLocal::accordee, AutorisationCapture::accordee, AutorisationPilotage::sansObjet(),
            AutorisationAccessibilite::nonAccordee};
}

} // namespace

std::shared_ptr<Etat> Etat::apercu(asio::any_io_executor principal, ParametresApercu p) {
    auto preferences = Preferences::apercu(principal);
    // Set before cree, since the pointer is moved away there.
    preferences->regleReprendDernieresPieces(p.reprise);
    preferences->regleTouchesVolume(p.touches);
    auto etat = cree(principal, std::make_shared<EnvoiFactice>(), std::move(preferences), {},
                     [](const std::string&) {});
    etat->apercuSeul_ = true;
    etat->piecesFactices.regle(std::move(p.pieces));
    etat->modeSource.regle(p.modeSource);
    etat->source.regle(p.app ? std::optional(SourceCapture::app(*p.app)) : std::nullopt);
    // Playing needs an app: lecture set without one still gives false.
    etat->lectureEnCours.regle(p.app && p.lecture);
    etat->ouverture.regle(p.ouverture);
    // An explicit state wins; otherwise it is derived from the app and lecture, or says that
    // nothing plays when there is no app.
    if (p.enEcoute)
        etat->enEcouteFactice.regle(std::move(p.enEcoute));
    else
        etat->enEcouteFactice.regle(p.app ? enEcouteDe(*p.app, p.lecture) : EtatEnEcoute::rienNeJoue());
    etat->autorisationsFactices.regle(p.autorisations.value_or(autorisationsParDefaut()));
    etat->statistiques.regle(std::move(p.statistiques));
    etat->captureFactice.regle(std::move(p.capture));
    // Without an app, ailleurs has no effect.
    if (p.app && p.ailleurs) etat->appsAilleurs.regle({*p.app});
    etat->problemeTouches.regle(p.problemeTouches);
    return etat;
}

std::shared_ptr<Etat> Etat::apercuPremierLancement(asio::any_io_executor principal) {
    ParametresApercu p;
    p.app = AppSuivie::spotify;
    p.lecture = true;
    // Given outright because the derived state for this app would carry the sample track and
    // allowed commands, whereas here the permission is still to be asked for and no track is
    // known.
    p.enEcoute = EtatEnEcoute::depuis(
        {AppEnEcoute::spotify, LectureEnEcoute::joue, std::nullopt, PilotageEnEcoute::aDemander});
    p.autorisations = EtatAutorisations{AutorisationReseauLocal::probablementRefusee, AutorisationCapture::aDemander,
                                        AutorisationPilotage::aDemander(AppSuivie::spotify),
                                        AutorisationAccessibilite::nonAccordee};
    return apercu(std::move(principal), std::move(p));
}

std::shared_ptr<Etat> Etat::apercuRefus(asio::any_io_executor principal) {
    using AuralinAirPlay::ExigenceAcces;
    using AuralinAirPlay::RaisonNonPriseEnCharge;
    ParametresApercu p;
    p.app = AppSuivie::spotify;
    p.lecture = true;
    // One room per kind of refusal or failure, so that they can be compared side by side. The last
    // room is on and carries an error beside its state, which shows that the two are independent.
    p.pieces = {
        Piece::factice("Atelier", GenrePiece::homePod, EtatPiece::erreur(ErreurPiece(ErreurPiece::Cas::accesRefuse)),
                       0.4),
        Piece::factice("Bibliothèque", GenrePiece::homePod,
                       EtatPiece::erreur(ErreurPiece(ErreurPiece::Cas::pareFeu)), 0.4),
        Piece::factice("Bureau", GenrePiece::homePod,
                       EtatPiece::nonPriseEnCharge(
                           ExigenceAcces::nonPriseEnCharge(RaisonNonPriseEnCharge::accesRestreintMaison)),
                       0.4),
        Piece::factice("Salon", GenrePiece::autre, EtatPiece::nonPriseEnCharge(ExigenceAcces::codeAffiche())),
        Piece::factice("Cuisine", GenrePiece::homePod,
                       EtatPiece::erreur(ErreurPiece(ErreurPiece::Cas::introuvable)), 0.4, std::nullopt, false),
        Piece::factice("Véranda", GenrePiece::paire, EtatPiece::allumee(), 0.5,
                       ErreurPiece(ErreurPiece::Cas::delaiDepasse)),
    };
    return apercu(std::move(principal), std::move(p));
}

std::shared_ptr<Etat> Etat::apercuRienNeJoue(asio::any_io_executor principal) {
    ParametresApercu p;
    p.pieces = {Piece::factice("Bureau", GenrePiece::paire, EtatPiece::eteinte(), 0.4)};
    // Stated outright, so the result does not depend on the app or lecture fields.
    p.enEcoute = EtatEnEcoute::rienNeJoue();
    return apercu(std::move(principal), std::move(p));
}

// An empty optional means "leave as is". Turning on passes no level, so the room keeps its own;
// turning off a room muted from 0.4 passes 0.4 and eteinte, so it ends off with its old level
// back. Does nothing when there is no preview list.
void Etat::modifieFactice(const Id& id, std::optional<double> volume, std::optional<EtatPiece> etat) {
    const auto& factices = piecesFactices();
    if (!factices) return;
    // Works on a copy, as the list is read-only here and is replaced through regle. An id that
    // matches no room puts back an unchanged list.
    std::vector<Piece> pieces = *factices;
    for (Piece& piece : pieces) {
        if (piece.id != id) continue;
        if (etat) piece.etat = *etat;
        if (volume) piece.volume = volume;
    }
    piecesFactices.regle(std::move(pieces));
}

} // namespace Auralin
