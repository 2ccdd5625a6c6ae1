/*
 * Holds a titled window at one fixed size and closes it on an Escape that its content left
 * unaccepted.
 */
#include "app/Panneau/FenetreSimple.hpp"

#include <QKeyEvent>

namespace Auralin {

FenetreSimple::FenetreSimple(QSize taille, QWindow* parent) : QQuickWindow(parent) {
    setFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setTitle(QStringLiteral("Auralin"));
    fixeTaille(taille);
}

void FenetreSimple::fixeTaille(QSize taille) {
    // Equal minimum and maximum sizes prevent resizing by hand; calling again moves both limits to
    // the new size.
    setMinimumSize(taille);
    setMaximumSize(taille);
    resize(taille);
}

void FenetreSimple::keyPressEvent(QKeyEvent* evenement) {
    QQuickWindow::keyPressEvent(evenement);
    if (evenement->isAccepted() || evenement->key() != Qt::Key_Escape)
        return;
    evenement->accept();
    close();
}

} // namespace Auralin
