#pragma once
// The panel's content in its window: PanneauVue.qml over the application state. The view follows what it
// reads of the state (rooms, now playing, capture, statistics, permissions) and draws again after each
// change; the user's requests go to the state as main-executor tasks.

#include "app/Panneau/ModeleVuePanneau.hpp"
#include "app/Panneau/VueSurEtat.hpp"

namespace Auralin {

class ModelePanneau;

class PanneauVue : public VueSurEtat {
    Q_OBJECT

public:
    // `principal` is the state's main executor; `modele`, `moteur` (prepared with preparePanneau) and
    // `fenetre` outlive the view.
    PanneauVue(asio::any_io_executor principal, std::shared_ptr<Etat> etat, ModelePanneau& modele,
               QQmlEngine& moteur, QQuickWindow& fenetre);
    ~PanneauVue() override;

    ModeleVuePanneau& contenu() { return contenu_; }

private:
    ModeleVuePanneau contenu_;
};

} // namespace Auralin
