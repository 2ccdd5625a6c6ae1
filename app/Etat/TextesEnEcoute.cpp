/*
 * Words what a player is doing, and why a command to it failed. `enEcoute` builds its line from
 * the player's name, one state text and the parts of the track that are known, passing title and
 * artist through `masque` first. `erreur` puts the same player names into its sentences.
 */
#include "app/Etat/TextesEnEcoute.hpp"

#include "app/Etat/Texte.hpp"
#include "app/Etat/TextesFixes.hpp"
#include "fondation/Caracteres.hpp"
#include "fondation/Nombres.hpp"

namespace Auralin::Texte {

std::optional<std::string> masque(const std::optional<std::string>& texte, bool masque) {
    if (!texte || !masque) return texte;
    // Characters are counted, not bytes, so accents don't lengthen the figure: "Été" gives ‹3
    // car.›, although it takes five bytes in UTF-8.
    return "‹" + texteEntier(static_cast<std::int64_t>(nombreDeCaracteres(*texte))) + " car.›";
}

std::string nom(AppEnEcoute app) {
    switch (app) {
    case AppEnEcoute::spotify:
        return t("Spotify");
    case AppEnEcoute::musique:
        return t("Music");
    case AppEnEcoute::podcasts:
        break;
    }
    return t("Podcasts");
}

std::string erreur(const ErreurEnEcoute& erreur) {
    using Cas = ErreurEnEcoute::Cas;
    // Handled before the player is read: this case names no player, while the ones below
    // dereference `app()`.
    if (erreur.cas() == Cas::rienNeJoue) return t("Nothing is playing.");
    const auto lecteur = nom(*erreur.app());
    switch (erreur.cas()) {
    case Cas::appFermee:
        return t("%@ isn’t open.", {lecteur});
    case Cas::autorisationRefusee:
        return t("Control of %@ is refused (System Settings > Privacy & Security > Automation).", {lecteur});
    case Cas::autorisationADemander:
        return t("macOS hasn’t asked for permission to control %@ yet.", {lecteur});
    case Cas::pilotageImpossible:
        return t("%@ can’t be controlled from another app.", {lecteur});
    case Cas::delaiDepasse:
        return t("%@ isn’t responding.", {lecteur});
    case Cas::appleEvent:
    case Cas::rienNeJoue:
        break;
    }
    return t("%@ refused the command (code %lld).", {lecteur, static_cast<std::int64_t>(erreur.code())});
}

std::string enEcoute(const EtatEnEcoute& etat, bool ailleurs, bool masque) {
    const auto& source = etat.source();
    if (!source) return rienNeJoue();
    // A pause wins over `ailleurs`: a paused player reads "paused" even when its sound goes to
    // another device.
    const auto mot = source->lecture == LectureEnEcoute::enPause ? t("paused")
                     : ailleurs                                    ? t("playing on another device")
                                                                   : t("playing");
    std::string detail;
    if (const auto& morceau = source->morceau) {
        // Each part brings its own separator, so an absent one leaves no gap: an artist without a
        // title gives "Music · playing — Artist".
        if (const auto titre = Texte::masque(morceau->titre, masque)) detail += " · " + t("“%@”", {*titre});
        if (const auto artiste = Texte::masque(morceau->artiste, masque)) detail += " — " + *artiste;
        if (morceau->pochette && morceau->pochette->donnees() != nullptr) detail += " " + t("(artwork)");
    }
    return nom(source->app) + " · " + mot + detail;
}

} // namespace Auralin::Texte
