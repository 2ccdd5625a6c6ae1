/*
 * Creates a QML item synchronously, places it in the window's content and links their sizes both
 * ways: the window's width goes down to the item, and the item's implicit height comes back up.
 * The constructor resizes the window once; later height changes only go out through the signal.
 */
#include "app/Panneau/VueHote.hpp"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cmath>
#include <stdexcept>

namespace Auralin {

VueHote::VueHote(QQmlEngine& moteur, const QUrl& vue, const QVariantMap& proprietes, QQuickWindow& fenetre)
    : QObject(&fenetre) {
    QQmlComponent composant(&moteur, vue, QQmlComponent::PreferSynchronous);
    if (!composant.isReady())
        throw std::runtime_error("vue " + vue.toString().toStdString() + " impossible à créer : " +
                                 composant.errorString().toStdString());
    QObject* objet = composant.createWithInitialProperties(proprietes);
    racine_ = qobject_cast<QQuickItem*>(objet);
    // The cast gives null both when creation failed and when the root is not a QQuickItem; the
    // delete matters in the second case and does nothing in the first.
    if (!racine_) {
        delete objet;
        throw std::runtime_error("vue " + vue.toString().toStdString() + " impossible à créer : " +
                                 composant.errorString().toStdString());
    }
    // setParentItem sets only the visual parent, so the root stays owned by C++ and the destructor
    // deletes it.
    QQmlEngine::setObjectOwnership(racine_, QQmlEngine::CppOwnership);
    racine_->setParentItem(fenetre.contentItem());
    const auto suitLargeur = [this, &fenetre] { racine_->setWidth(fenetre.width()); };
    connect(&fenetre, &QWindow::widthChanged, racine_, suitLargeur);
    const auto annonce = [this] {
        racine_->setHeight(racine_->implicitHeight());
        Q_EMIT tailleIdealeChange(tailleIdeale());
    };
    connect(racine_, &QQuickItem::implicitHeightChanged, this, annonce);
    // Sizes are rounded up so that nothing is cut: an implicit width of 320.4 gives a window 321
    // wide.
    const qreal largeur = racine_->implicitWidth() > 0 ? racine_->implicitWidth() : fenetre.width();
    fenetre.resize(static_cast<int>(std::ceil(largeur)), static_cast<int>(std::ceil(racine_->implicitHeight())));
    racine_->setWidth(fenetre.width());
    // Set after the width, because the implicit height can depend on it.
    racine_->setHeight(racine_->implicitHeight());
}

VueHote::~VueHote() { delete racine_; }

QSize VueHote::tailleIdeale() const {
    return {static_cast<int>(std::ceil(racine_->width())), static_cast<int>(std::ceil(racine_->implicitHeight()))};
}

} // namespace Auralin
