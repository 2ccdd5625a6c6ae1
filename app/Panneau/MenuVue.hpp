#pragma once
// The options menu's content in its window: MenuVue.qml over the application state and the panel model. The
// menu follows the settings it shows while it is open; the window's owner follows `tailleIdeale` (284 wide)
// to place it.

#include "app/Panneau/ModeleVueMenu.hpp"

#include "fondation/SuiviContinu.hpp"

#include <asio/any_io_executor.hpp>

#include <QObject>
#include <QSize>

#include <memory>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace Auralin {

class Etat;
class ModelePanneau;
class VueHote;

class MenuVue : public QObject {
    Q_OBJECT

public:
    // `principal` is the state's main executor; `modele`, `moteur` (prepared with preparePanneau) and
    // `fenetre` outlive the view.
    MenuVue(asio::any_io_executor principal, std::shared_ptr<Etat> etat, ModelePanneau& modele, QQmlEngine& moteur,
            QQuickWindow& fenetre);
    ~MenuVue() override;

    QSize tailleIdeale() const;
    QQuickItem* racine() const;
    ModeleVueMenu& contenu() { return contenu_; }

Q_SIGNALS:
    void tailleIdealeChange(QSize taille);

private:
    asio::any_io_executor principal_;
    std::shared_ptr<Etat> etat_;
    ModeleVueMenu contenu_;
    std::unique_ptr<VueHote> hote_;
    SuiviContinu suivi_;
};

} // namespace Auralin
