// Opening the application at login.

#include "app/Etat/Etat.hpp"

#include "fondation/FileGlobale.hpp"
#include "plateforme/DemarrageXdg.hpp"
#include "plateforme/ErreurDemarrage.hpp"

namespace Auralin {

namespace {

using AuralinPlateforme::StatutDemarrage;

// An entry still waiting to be authorised counts as present: asking for it again registers
// nothing, and it is not taken for one removed outside the application.
bool presente(StatutDemarrage statut) {
    return statut == StatutDemarrage::inscrit || statut == StatutDemarrage::aAutoriser;
}

std::string ligneOuverture(const std::string& suite) {
    return "ouverture au démarrage : " + suite;
}

} // namespace

// Reconciles under the same turn as the toggles, so that neither reads the status while the other
// is changing it. The turn is a local of the coroutine and lasts until the reconciliation ends.
void Etat::lanceOuverture() {
    Auralin::lance(principal_, [faible = weak_from_this()]() -> asio::awaitable<void> {
        const auto etat = faible.lock();
        if (!etat) co_return;
        const auto tour = co_await etat->tourOuverture_.prends();
        if (!tour) co_return;
        co_await etat->reconcilieOuverture();
    });
}

void Etat::regleOuvertureAuDemarrage(bool voulue) {
    if (arretCommence()) return;
    // With dummy rooms only the published state changes: neither the settings nor the startup
    // entry is touched.
    if (piecesFactices()) {
        ouverture.regle(voulue ? EtatOuverture::active() : EtatOuverture::inactive());
        return;
    }
    // The wish is recorded at once, before waiting for the turn, so that a reconciliation still
    // reading the status compares with the latest wish.
    preferences_->regleOuvertureAuDemarrage(voulue);
    // Toggles apply in the order they were made, each after the previous one's file work.
    Auralin::lance(principal_, [faible = weak_from_this(), voulue]() -> asio::awaitable<void> {
        const auto etat = faible.lock();
        if (!etat) co_return;
        const auto tour = co_await etat->tourOuverture_.prends();
        if (!tour) co_return;
        co_await etat->appliqueOuverture(voulue);
    });
}

std::shared_ptr<AuralinPlateforme::ElementDemarrage> Etat::element() {
    // Made on first use; an element already set is kept.
    if (!elementDemarrage)
        elementDemarrage =
            std::make_shared<AuralinPlateforme::DemarrageXdg>(AuralinPlateforme::DemarrageXdg::programmeCourant());
    return elementDemarrage;
}

asio::awaitable<StatutDemarrage> Etat::lisOuverture() {
    // element() runs here, before the job is queued, so the lazy creation stays on the caller's
    // side. The job holds its own shared pointer, which keeps the element alive while it is read.
    auto lecture = [element = element()] { return element->statut(); };
    co_return co_await surFileGlobale(FileGlobale::initieeParUtilisateur, std::move(lecture));
}

asio::awaitable<void> Etat::reconcilieOuverture() {
    const auto statut = co_await lisOuverture();
    const bool voulue = preferences_->ouvertureAuDemarrage();
    const auto appliquee = preferences_->ouvertureAppliquee();
    note(ligneOuverture("le système dit « " + libelleJournal(statut) + " » ; voulue " + (voulue ? "oui" : "non") +
                        ", appliquée " + (!appliquee ? "jamais" : *appliquee ? "oui" : "non")));
    // The wish is compared with the last applied value before the system is consulted: a
    // difference means that a toggle was never carried through, so the wish wins. An empty value
    // differs from both yes and no, so a first run also goes this way, if only to record what is
    // applied.
    if (appliquee != voulue) {
        co_await appliqueOuverture(voulue);
        co_return;
    }
    // Here the wish equals the applied value, so a different status was not caused by a pending
    // toggle. With both at yes and a status of nonInscrit, both become no.
    if (presente(statut) != voulue) {
        // Switched in the desktop's own startup settings since the last run: the wish follows the system.
        note(ligneOuverture("changée hors de Auralin (réglages de démarrage du bureau) ; la préférence suit le "
                            "système"));
        preferences_->regleOuvertureAuDemarrage(presente(statut));
        // Both values move together. With the wish alone changed, the next launch would find them
        // different and take that for an unfinished toggle.
        preferences_->noteOuvertureAppliquee(presente(statut));
    }
    const auto relu = co_await lisOuverture();
    ouverture.regle(EtatOuverture::depuisStatut(relu));
}

asio::awaitable<void> Etat::appliqueOuverture(bool voulue) {
    const auto statut = co_await lisOuverture();
    std::optional<AuralinPlateforme::ErreurDemarrage> echec;
    // When the system already agrees, nothing is called, echec stays empty and the value is still
    // recorded as applied below.
    if (voulue != presente(statut)) {
        auto demande = [element = element(), voulue]() -> std::optional<AuralinPlateforme::ErreurDemarrage> {
            try {
                if (voulue)
                    element->inscris();
                else
                    element->retire();
            } catch (const AuralinPlateforme::ErreurDemarrage& erreur) {
                // The failure comes back as a value, so that the steps after the wait can record,
                // read again and publish. Only this error type is caught here.
                return erreur;
            }
            return std::nullopt;
        };
        echec = co_await surFileGlobale(FileGlobale::initieeParUtilisateur, std::move(demande));
    }
    if (!echec) preferences_->noteOuvertureAppliquee(voulue);
    // Read again in both outcomes: what is published or logged is what the system now says, not
    // what was asked. A successful registration can thus show as aApprouver.
    const auto relu = co_await lisOuverture();
    if (!echec) {
        ouverture.regle(EtatOuverture::depuisStatut(relu));
        note(ligneOuverture(std::string(voulue ? "inscrite" : "retirée") + ", le système dit « " +
                            libelleJournal(relu) + " »"));
        co_return;
    }
    // The error stays shown until the next reading; the applied value is left as it was, so that the next
    // launch tries again.
    ouverture.regle(EtatOuverture::erreur(voulue ? ErreurOuverture::inscription(echec->code())
                                                 : ErreurOuverture::retrait(echec->code())));
    note(ligneOuverture(std::string("échec (") + (voulue ? "inscription" : "retrait") + "), " + echec->what() +
                        " ; le système dit « " + libelleJournal(relu) + " »"));
}

} // namespace Auralin
