#include "app/Panneau/FenetreFlottante.hpp"

#include <QKeyEvent>
#include <QSurfaceFormat>

namespace Auralin {

FenetreFlottante::FenetreFlottante(QWindow* parent) : QQuickWindow(parent) {
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // See-through needs an alpha channel in the window's surface, chosen before the window is created.
    QSurfaceFormat surface = format();
    surface.setAlphaBufferSize(8);
    setFormat(surface);
    setColor(Qt::transparent);
}

void FenetreFlottante::reglePrendLeClavier(bool prend) {
    prendLeClavier_ = prend;
    setFlag(Qt::WindowDoesNotAcceptFocus, !prend);
}

void FenetreFlottante::presente() {
    show();
    raise();
    if (prendLeClavier_)
        requestActivate();
}

void FenetreFlottante::keyPressEvent(QKeyEvent* evenement) {
    QQuickWindow::keyPressEvent(evenement);
    if (evenement->isAccepted() || evenement->key() != Qt::Key_Escape)
        return;
    evenement->accept();
    if (surEchap)
        surEchap();
}

} // namespace Auralin
