#pragma once
// The panel's content in its window: PanneauVue.qml over the application state. The view follows what it
// reads of the state (rooms, now playing, capture, statistics, permissions) and draws again after each
// change; the user's requests go to the state as main-executor tasks. The window's owner follows
// `tailleIdeale` to place the panel again when its height changes.

#include "app/Panneau/ModeleVuePanneau.hpp"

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

class PanneauVue : public QObject {
    Q_OBJECT

public:
    // `principal` is the state's main executor; `modele`, `moteur` (prepared with preparePanneau) and
    // `fenetre` outlive the view.
    PanneauVue(asio::any_io_executor principal, std::shared_ptr<Etat> etat, ModelePanneau& modele,
               QQmlEngine& moteur, QQuickWindow& fenetre);
    ~PanneauVue() override;

    QSize tailleIdeale() const;
    QQuickItem* racine() const;
    ModeleVuePanneau& contenu() { return contenu_; }

Q_SIGNALS:
    void tailleIdealeChange(QSize taille);

private:
    asio::any_io_executor principal_;
    std::shared_ptr<Etat> etat_;
    ModeleVuePanneau contenu_;
    std::unique_ptr<VueHote> hote_;
    SuiviContinu suivi_;
};

} // namespace Auralin
