#pragma once
// The options menu's content in its window: MenuVue.qml over the application state and the panel model. The
// menu follows the settings it shows while it is open; it is 284 wide.

#include "app/Panneau/ModeleVueMenu.hpp"
#include "app/Panneau/VueSurEtat.hpp"

namespace Auralin {

class ModelePanneau;

class MenuVue : public VueSurEtat {
    Q_OBJECT

public:
    // `principal` is the state's main executor; `modele`, `moteur` (prepared with preparePanneau) and
    // `fenetre` outlive the view.
    MenuVue(asio::any_io_executor principal, std::shared_ptr<Etat> etat, ModelePanneau& modele, QQmlEngine& moteur,
            QQuickWindow& fenetre);
    ~MenuVue() override;

    ModeleVueMenu& contenu() { return contenu_; }

private:
    ModeleVueMenu contenu_;
};

} // namespace Auralin
