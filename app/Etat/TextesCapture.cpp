/*
 * Puts the state of the sound capture and the permissions around it into sentences, each obtained
 * through `t`. A capture state is worded by `etat`, which hands a failure to `echec`, and the
 * `capture` overload for states adds the label in front. The functions about permissions return no
 * text when there is nothing to tell the user, so a caller has a line to show only when one comes
 * back.
 */
#include "app/Etat/TextesCapture.hpp"

#include "app/Etat/Texte.hpp"
#include "app/Etat/TextesSources.hpp"

#include <cmath>
#include <cstdint>

namespace Auralin::Texte {

std::string echec(const EchecCapture& echec) {
    const auto* erreur = echec.erreurTap();
    // No tap error means that the failure concerns the audio format; the test must come before
    // `cas()` is read through the pointer.
    if (erreur == nullptr) return t("audio format refused");
    switch (erreur->cas()) {
    case ErreurCapture::Cas::creationTap:
        return t("macOS refuses audio capture (permission?)");
    case ErreurCapture::Cas::aucunCycle:
        return t("no sound received from the app (check the permission)");
    default:
        return t("the app’s sound can’t be captured");
    }
}

std::string etat(const EtatCapture& etat) {
    switch (etat.cas()) {
    case EtatCapture::Cas::active:
        // The rate is shown whole, its fraction dropped.
        return t("active (%lld processes, %lld Hz)",
                 {etat.processus(), static_cast<std::int64_t>(std::trunc(etat.frequence()))});
    case EtatCapture::Cas::echec:
        // The failed case must carry a failure, since it is dereferenced without a test.
        return t("failed, %@", {echec(*etat.echec())});
    case EtatCapture::Cas::aucune:
        return t("none");
    case EtatCapture::Cas::attenteSource:
        return t("waiting for the app’s sound");
    case EtatCapture::Cas::preparation:
        break;
    }
    return t("starting (macOS permission?)");
}

std::string capture(const EtatCapture& etat) {
    return t("Capture: %@", {Texte::etat(etat)});
}

std::optional<ConseilAirPlay1Seul> airPlay1Seul(const std::vector<std::string>& noms) {
    if (noms.empty()) return std::nullopt;
    std::string liste;
    // The separator goes in only once the list has content: "Salon" then "Bureau" gives "Salon,
    // Bureau".
    for (const auto& nom : noms)
        liste += (liste.empty() ? "" : ", ") + nom;
    // Verb and pronoun depend on the number, so each form has its own whole sentences to
    // translate.
    if (noms.size() == 1)
        return ConseilAirPlay1Seul{
            t("%@ announces AirPlay 1 only, which Auralin doesn’t list.", {liste}),
            t("docs/linux.md in Auralin’s sources shows how to announce it as AirPlay too.")};
    return ConseilAirPlay1Seul{t("%@ announce AirPlay 1 only, which Auralin doesn’t list.", {liste}),
                               t("docs/linux.md in Auralin’s sources shows how to announce them as AirPlay too.")};
}

std::optional<std::string> reseauLocal(AutorisationReseauLocal autorisation,
                                       const std::vector<std::string>& airPlay1Seul) {
    if (autorisation != AutorisationReseauLocal::probablementRefusee) return std::nullopt;
    // When receivers were seen, their two sentences, joined by a space, replace the settings hint;
    // an empty list of names falls through to it.
    if (const auto conseil = Texte::airPlay1Seul(airPlay1Seul))
        return t("No speakers found: %@", {conseil->constat + " " + conseil->remede});
    return t("No speakers found: allow Auralin in System Settings > Privacy & Security > Local Network.");
}

std::optional<std::string> capture(AutorisationCapture autorisation) {
    switch (autorisation) {
    case AutorisationCapture::enAttente:
        return t("macOS is asking for permission to capture audio: answer its window.");
    case AutorisationCapture::refusee:
        return t("Audio capture is refused: System Settings > Privacy & Security > Screen & System Audio "
                 "Recording.");
    default:
        return std::nullopt;
    }
}

std::optional<std::string> pilotage(const AutorisationPilotage& autorisation) {
    switch (autorisation.cas()) {
    case AutorisationPilotage::Cas::aDemander:
        return t("Control of %@ needs your permission", {nom(*autorisation.app())});
    case AutorisationPilotage::Cas::refusee:
        return t("Control of %@ is refused: System Settings > Privacy & Security > Automation",
                 {nom(*autorisation.app())});
    // Without an app to control there is none to name: `app()` is dereferenced only in the two
    // cases above, which must hold one.
    case AutorisationPilotage::Cas::sansObjet:
        break;
    }
    return std::nullopt;
}

} // namespace Auralin::Texte
