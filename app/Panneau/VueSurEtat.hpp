#pragma once
// A QML view of the panel in its window, over the application state: the view follows what its reading
// takes from the state and draws again after each change; the window's owner follows `tailleIdeale` to place
// the window again when the view's size changes. The panel and its options menu are made on it.

#include "fondation/SuiviContinu.hpp"

#include <asio/any_io_executor.hpp>

#include <QObject>
#include <QSize>
#include <QVariantMap>

#include <functional>
#include <memory>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace Auralin {

class Etat;
class VueHote;

class VueSurEtat : public QObject {
    Q_OBJECT

public:
    ~VueSurEtat() override;

    QSize tailleIdeale() const;
    QQuickItem* racine() const;

Q_SIGNALS:
    void tailleIdealeChange(QSize taille);

protected:
    VueSurEtat(asio::any_io_executor principal, std::shared_ptr<Etat> etat);

    // Reads the state now and after each change of what it read (on the main executor), then puts the view
    // `nom` into `fenetre` with `proprietes`.
    void montre(std::function<void()> lecture, QQmlEngine& moteur, const char* nom, const QVariantMap& proprietes,
                QQuickWindow& fenetre);
    // Stops following and drops the view; called first by a derived view's destructor, while the view model
    // the view binds to still exists.
    void ferme();

    asio::any_io_executor principal_;
    std::shared_ptr<Etat> etat_;

private:
    SuiviContinu suivi_;
    std::unique_ptr<VueHote> hote_;
};

} // namespace Auralin
