// Opening the application at login.
//
// The login item's calls touch files: they run on the background pool, one request after the other in the
// order they came. The tasks hold the state weakly and only between those calls, so that a state let go is
// not kept alive by a slow file system.

#include "app/Etat/Etat.hpp"

#include "fondation/FileGlobale.hpp"
#include "plateforme/DemarrageXdg.hpp"
#include "plateforme/ErreurDemarrage.hpp"

namespace Auralin {

namespace {

using AuralinPlateforme::ElementDemarrage;
using AuralinPlateforme::ErreurDemarrage;
using AuralinPlateforme::StatutDemarrage;

bool presente(StatutDemarrage statut) {
    return statut == StatutDemarrage::inscrit || statut == StatutDemarrage::aAutoriser;
}

std::string ligneOuverture(const std::string& suite) {
    return "ouverture au démarrage : " + suite;
}

// The item's status, read again at every call, never kept.
asio::awaitable<StatutDemarrage> lisStatut(std::shared_ptr<ElementDemarrage> element) {
    auto lecture = [element] { return element->statut(); };
    co_return co_await surFileGlobale(FileGlobale::initieeParUtilisateur, std::move(lecture));
}

// Registers or unregisters the item; the system's refusal, if any.
asio::awaitable<std::optional<ErreurDemarrage>> demande(std::shared_ptr<ElementDemarrage> element,
                                                        bool voulue) {
    auto requete = [element, voulue]() -> std::optional<ErreurDemarrage> {
        try {
            if (voulue)
                element->inscris();
            else
                element->retire();
        } catch (const ErreurDemarrage& erreur) {
            return erreur;
        }
        return std::nullopt;
    };
    co_return co_await surFileGlobale(FileGlobale::initieeParUtilisateur, std::move(requete));
}

} // namespace

void Etat::lanceOuverture() {
    Auralin::lance(
        principal_,
        [faible = weak_from_this(), element = element(), tour = tourOuverture_]() -> asio::awaitable<void> {
            const auto garde = co_await tour->prends();
            if (garde) co_await reconcilieOuverture(faible, element);
        });
}

void Etat::regleOuvertureAuDemarrage(bool voulue) {
    if (arretCommence()) return;
    if (piecesFactices()) {
        ouverture.regle(voulue ? EtatOuverture::active() : EtatOuverture::inactive());
        return;
    }
    preferences_->regleOuvertureAuDemarrage(voulue);
    Auralin::lance(principal_,
                   [faible = weak_from_this(), element = element(), tour = tourOuverture_,
                    voulue]() -> asio::awaitable<void> {
                       const auto garde = co_await tour->prends();
                       if (garde) co_await appliqueOuverture(faible, element, voulue);
                   });
}

std::shared_ptr<ElementDemarrage> Etat::element() {
    if (!elementDemarrage)
        elementDemarrage = std::make_shared<AuralinPlateforme::DemarrageXdg>(
            AuralinPlateforme::DemarrageXdg::programmeCourant());
    return elementDemarrage;
}

asio::awaitable<void> Etat::reconcilieOuverture(std::weak_ptr<Etat> faible,
                                                std::shared_ptr<ElementDemarrage> element) {
    const auto statut = co_await lisStatut(element);
    bool voulue = false;
    bool appliquer = false;
    {
        const auto etat = faible.lock();
        if (!etat) co_return;
        voulue = etat->preferences_->ouvertureAuDemarrage();
        const auto appliquee = etat->preferences_->ouvertureAppliquee();
        etat->note(ligneOuverture("le système dit « " + libelleJournal(statut) + " » ; voulue " +
                                  (voulue ? "oui" : "non") + ", appliquée " +
                                  (!appliquee   ? "jamais"
                                   : *appliquee ? "oui"
                                                : "non")));
        appliquer = appliquee != voulue;
        if (!appliquer && presente(statut) != voulue) {
            // Switched in the desktop's own startup settings since the last run: the wish follows the system.
            etat->note(ligneOuverture(
                "changée hors de Auralin (réglages de démarrage du bureau) ; la préférence suit le système"));
            etat->preferences_->regleOuvertureAuDemarrage(presente(statut));
            etat->preferences_->noteOuvertureAppliquee(presente(statut));
        }
    }
    if (appliquer) {
        co_await appliqueOuverture(faible, element, voulue);
        co_return;
    }
    const auto relu = co_await lisStatut(element);
    if (const auto etat = faible.lock()) etat->ouverture.regle(EtatOuverture::depuisStatut(relu));
}

asio::awaitable<void> Etat::appliqueOuverture(std::weak_ptr<Etat> faible,
                                              std::shared_ptr<ElementDemarrage> element, bool voulue) {
    const auto statut = co_await lisStatut(element);
    std::optional<ErreurDemarrage> echec;
    if (voulue != presente(statut)) echec = co_await demande(element, voulue);
    if (!echec) {
        const auto etat = faible.lock();
        if (!etat) co_return;
        etat->preferences_->noteOuvertureAppliquee(voulue);
    }
    const auto relu = co_await lisStatut(element);
    const auto etat = faible.lock();
    if (!etat) co_return;
    if (!echec) {
        etat->ouverture.regle(EtatOuverture::depuisStatut(relu));
        etat->note(ligneOuverture(std::string(voulue ? "inscrite" : "retirée") + ", le système dit « " +
                                  libelleJournal(relu) + " »"));
        co_return;
    }
    // The error stays shown until the next reading; the applied value is left as it was, so that the next
    // launch tries again.
    etat->ouverture.regle(EtatOuverture::erreur(voulue ? ErreurOuverture::inscription(echec->code())
                                                       : ErreurOuverture::retrait(echec->code())));
    etat->note(ligneOuverture(std::string("échec (") + (voulue ? "inscription" : "retrait") + "), " +
                              echec->what() + " ; le système dit « " + libelleJournal(relu) + " »"));
}

} // namespace Auralin
