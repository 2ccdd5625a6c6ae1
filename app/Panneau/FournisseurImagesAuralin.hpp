#pragma once
// The tray icon's drawing for the QML views, as "image://auralin/barre/<rrggbb>": the drawing in that colour
// (the view sets the opacity); a transparent image of the requested size when the drawing is missing.

#include <QQuickImageProvider>

namespace Auralin {

class FournisseurImagesAuralin : public QQuickImageProvider {
public:
    FournisseurImagesAuralin();

    QImage requestImage(const QString& id, QSize* taille, const QSize& tailleDemandee) override;
};

} // namespace Auralin
