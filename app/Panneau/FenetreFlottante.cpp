/*
 * Sets up a frameless see-through window and keeps its mask in step with its size: a new width,
 * height or radius leads to `decoupe`, which cuts the window only when no compositor is active.
 */
#include "app/Panneau/FenetreFlottante.hpp"

#include "app/Panneau/Compositeur.hpp"

#include <QKeyEvent>
#include <QPainterPath>
#include <QRegion>
#include <QSurfaceFormat>

namespace Auralin {

FenetreFlottante::FenetreFlottante(QWindow* parent) : QQuickWindow(parent) {
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // See-through needs an alpha channel in the window's surface, chosen before the window is created.
    QSurfaceFormat surface = format();
    surface.setAlphaBufferSize(8);
    setFormat(surface);
    setColor(Qt::transparent);
    connect(this, &QWindow::widthChanged, this, &FenetreFlottante::decoupe);
    connect(this, &QWindow::heightChanged, this, &FenetreFlottante::decoupe);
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
    // The base class offers the key to the content first; only an Escape left unaccepted goes on
    // to `surEchap`.
    QQuickWindow::keyPressEvent(evenement);
    if (evenement->isAccepted() || evenement->key() != Qt::Key_Escape)
        return;
    evenement->accept();
    if (surEchap)
        surEchap();
}

} // namespace Auralin

namespace Auralin {

void FenetreFlottante::arrondis(qreal rayon) {
    rayon_ = rayon;
    decoupe();
}

void FenetreFlottante::decoupe() {
    if (rayon_ <= 0 || compositeurActif()) {
        // Removes the mask an earlier call may have set, for instance once the radius is back to
        // 0.
        if (!mask().isEmpty())
            setMask(QRegion());
        return;
    }
    QPainterPath forme;
    forme.addRoundedRect(QRectF(QPointF(0, 0), size()), rayon_, rayon_);
    // QRegion works in whole pixels, so the curve is flattened to a polygon and its points
    // rounded.
    setMask(QRegion(forme.toFillPolygon().toPolygon()));
}

} // namespace Auralin
