/*
 * Words the now-playing state and its errors for the log, in French. resumeMasque joins source,
 * playback, control and track into one line, passing title, artist and album through masque;
 * libelleJournal does the same for an error, naming the application when there is one.
 */
#include "app/Etat/JournalEnEcoute.hpp"

#include "app/Etat/TextesEnEcoute.hpp"
#include "fondation/Nombres.hpp"

#include <cstdint>

namespace Auralin {

namespace {

std::string pochette(const std::optional<PochetteEnEcoute>& pochette) {
    if (!pochette) return "aucune";
    // Only the size of the image data is logged, never its content.
    if (const auto* donnees = pochette->donnees())
        return texteEntier(static_cast<std::int64_t>(donnees->size())) + " octets";
    return "adresse seule";
}

std::string guillemets(AppEnEcoute app) {
    return "« " + std::string(valeurBrute(app)) + " »";
}

} // namespace

// An absent text is written as "null", so a missing title still shows in the line.
std::string masque(const std::optional<std::string>& texte) {
    return Texte::masque(texte, true).value_or("null");
}

std::string resumeMasque(const EtatEnEcoute& etat) {
    const auto& source = etat.source();
    if (!source) return "rien ne joue";
    std::string resume = std::string(valeurBrute(source->app)) + ", " +
                         (source->lecture == LectureEnEcoute::enPause ? "pause" : "joue") + ", pilotage " +
                         std::string(valeurBrute(source->pilotage)) + ", ";
    const auto& morceau = source->morceau;
    if (!morceau) return resume + "morceau inconnu";
    return resume + "titre " + masque(morceau->titre) + ", artiste " + masque(morceau->artiste) + ", album " +
           masque(morceau->album) + ", pochette " + pochette(morceau->pochette);
}

std::string libelleJournal(const ErreurEnEcoute& erreur) {
    using Cas = ErreurEnEcoute::Cas;
    // Past this guard an application is present, which makes the dereference below valid;
    // `rienNeJoue` stays in the switch only to complete it.
    if (erreur.cas() == Cas::rienNeJoue || !erreur.app()) return "rien ne joue";
    const auto app = *erreur.app();
    switch (erreur.cas()) {
    case Cas::appFermee:
        return guillemets(app) + " fermée";
    case Cas::autorisationRefusee:
        return "pilotage de " + guillemets(app) + " refusé";
    case Cas::autorisationADemander:
        return "pilotage de " + guillemets(app) + " à demander";
    case Cas::pilotageImpossible:
        return guillemets(app) + " ne se pilote pas";
    case Cas::delaiDepasse:
        return guillemets(app) + " ne répond pas";
    // Leaves the switch for the general line at the end, the only one that gives the error code.
    case Cas::appleEvent:
    case Cas::rienNeJoue:
        break;
    }
    return guillemets(app) + " refuse (erreur D-Bus, code " + texteEntier(erreur.code()) + ")";
}

} // namespace Auralin
