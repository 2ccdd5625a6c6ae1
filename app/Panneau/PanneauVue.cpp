/*
 * Connects the panel's view model to the application state in both directions. The user's requests
 * become tasks started on the main executor, except the volume, which is passed on by a direct
 * call. In the other direction, the function given to `montre` reads the state afresh and hands
 * the readings to the view model.
 */
#include "app/Panneau/PanneauVue.hpp"

#include "app/Etat/Etat.hpp"
#include "app/Panneau/EnregistrementPanneau.hpp"
#include "app/Panneau/LecturesEtat.hpp"
#include "app/Panneau/ModelePanneau.hpp"

#include "fondation/Tache.hpp"

namespace Auralin {

PanneauVue::PanneauVue(asio::any_io_executor principal, std::shared_ptr<Etat> etat, ModelePanneau& modele,
                       QQmlEngine& moteur, QQuickWindow& fenetre)
    : VueSurEtat(std::move(principal), std::move(etat)), contenu_(modele, imagesApps(moteur)) {
    // Each press starts its own task: a second tap while the first still runs is a new request.
    contenu_.actions.allume = [this](const Etat::Id& id) {
        // The task holds its own shared pointer to the state and its own copy of the room's
        // identifier, so it does not rely on this view.
        lance(principal_, [etat = etat_, id] { return etat->allume(id); });
    };
    contenu_.actions.eteins = [this](const Etat::Id& id) {
        lance(principal_, [etat = etat_, id] { return etat->eteins(id); });
    };
    contenu_.actions.pause = [this] { lance(principal_, [etat = etat_] { return etat->pauseLecture(); }); };
    contenu_.actions.reprend = [this] { lance(principal_, [etat = etat_] { return etat->reprendLecture(); }); };
    contenu_.actions.suivant = [this] { lance(principal_, [etat = etat_] { return etat->suivant(); }); };
    contenu_.actions.regleVolume = [this](const Etat::Id& id, double niveau) { etat_->regleVolume(id, niveau); };
    montre([this] { contenu_.regle(lecturesPanneau(*etat_)); }, moteur, "PanneauVue",
           {{QStringLiteral("contenu"), QVariant::fromValue(&contenu_)},
            {QStringLiteral("modele"), QVariant::fromValue(&modele)}},
           fenetre);
}

// Closed in the destructor's body, while `contenu_`, which the QML view was given by pointer,
// still exists.
PanneauVue::~PanneauVue() { ferme(); }

} // namespace Auralin
