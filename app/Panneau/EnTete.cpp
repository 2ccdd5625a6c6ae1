/*
 * Chooses what the header shows by trying cases in order, the first match winning: a captured
 * process, the track of the followed app that is playing, a forced app with nothing to show, then
 * nothing playing. The overload taking the state only gathers the readings and hands them to the
 * other one, so both follow the same rules.
 */
#include "app/Panneau/EnTete.hpp"

#include "app/Etat/Texte.hpp"
#include "app/Panneau/LecturesEtat.hpp"
#include "app/Etat/TextesSources.hpp"

namespace Auralin {

namespace {

// Transport buttons are offered while commands may be sent, or may still be allowed.
bool commandesMontrees(const EtatEnEcoute& enEcoute) {
    const auto& source = enEcoute.source();
    return source && (source->pilotage == PilotageEnEcoute::autorise ||
                      source->pilotage == PilotageEnEcoute::aDemander);
}

std::optional<AppSuivie> appForcee(const ModeSource& mode) {
    return appSuivieDe(mode.sourceForcee());
}

} // namespace

EnTete::EnTete(std::variant<Morceau, SourceSeule, RienNeJoue> valeur) : valeur_(std::move(valeur)) {}

EnTete EnTete::rienNeJoue() {
    return EnTete(RienNeJoue{});
}

EnTete EnTete::morceau(Morceau morceau) {
    return EnTete(std::move(morceau));
}

EnTete EnTete::sourceSeule(SourceSeule source) {
    return EnTete(std::move(source));
}

EnTete EnTete::de(const LecturesEnTete& lectures) {
    // A process picked by its id is a test player: no app, no track, only our own playback flag.
    if (lectures.source && lectures.source->cas() == SourceCapture::Cas::processus)
        return sourceSeule({std::nullopt, Texte::t("Test player"),
                            Texte::t(lectures.lectureEnCours ? "Play" : "Not playing")});

    const std::optional<AppSuivie> forcee = appForcee(lectures.modeSource);
    const auto& source = lectures.enEcoute.source();
    // With no forced app, whichever followed app is the now-playing source is shown; with one, it
    // must be that same app. If A is forced while B plays, this test fails and the header becomes
    // A with "Not playing", not B's track.
    if (source && lectures.appEnEcoute && (!forcee || forcee == lectures.appEnEcoute)) {
        const AppSuivie app = *lectures.appEnEcoute;
        const auto& piste = source->morceau;
        Morceau morceau{app, {}, std::nullopt, std::nullopt, false, false, false};
        // A source without a track, or a track without a title, shows the app's name, so the title
        // line still says something.
        morceau.titre = piste && piste->titre ? *piste->titre : Texte::nom(app);
        if (piste) morceau.artiste = piste->artiste;
        if (piste && piste->pochette && piste->pochette->donnees()) morceau.pochette = piste->pochette;
        // Any playback state other than paused counts as playing.
        morceau.joue = source->lecture != LectureEnEcoute::enPause;
        // The other-device question is asked only when the track plays, so a paused track has this
        // flag false.
        morceau.ailleurs = morceau.joue && lectures.joueSurUnAutreAppareil(app);
        morceau.commandes = commandesMontrees(lectures.enEcoute);
        return EnTete::morceau(std::move(morceau));
    }
    if (forcee) return sourceSeule({forcee, Texte::nom(*forcee), Texte::t("Not playing")});
    return rienNeJoue();
}

EnTete EnTete::de(const Etat& etat) {
    return de(lecturesEnTete(etat));
}

} // namespace Auralin
