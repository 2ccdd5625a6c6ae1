/*
 * Connects the options menu to the application state: clicks go out through the content's actions,
 * and the state's readings come back through the closure given to montre.
 */
#include "app/Panneau/MenuVue.hpp"

#include "app/Etat/Etat.hpp"
#include "app/Panneau/LecturesEtat.hpp"

#include "fondation/Tache.hpp"

namespace Auralin {

MenuVue::MenuVue(asio::any_io_executor principal, std::shared_ptr<Etat> etat, ModelePanneau& modele,
                 QQmlEngine& moteur, QQuickWindow& fenetre)
    : VueSurEtat(std::move(principal), std::move(etat)), contenu_(modele) {
    contenu_.actions.forceSource = [this](std::optional<SourceCapture> source) {
        // The task takes its own share of the state and a copy of the source, so it doesn't depend
        // on this view.
        lance(principal_, [etat = etat_, source] { return etat->forceSource(source); });
    };
    contenu_.actions.regleOuverture = [this](bool voulue) { etat_->regleOuvertureAuDemarrage(voulue); };
    contenu_.actions.regleReprise = [this](bool reprendre) { etat_->regleReprise(reprendre); };
    contenu_.actions.regleTouches = [this](bool actif) { etat_->regleTouchesVolume(actif); };
    montre([this] { contenu_.regle(lecturesMenu(*etat_)); }, moteur, "MenuVue",
           {{QStringLiteral("contenu"), QVariant::fromValue(&contenu_)}}, fenetre);
}

// Closes while contenu_ still exists: members are destroyed before the base class, and the closure
// and the QML property both refer to it.
MenuVue::~MenuVue() { ferme(); }

} // namespace Auralin
