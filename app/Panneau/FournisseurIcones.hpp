#pragma once
// The drawings for the QML views, as "image://icones/<name>/<rrggbb>": the raster of the drawing in that
// colour (the view sets the opacity). The warning keeps its own colours. A missing drawing gives a
// transparent image of the requested size, so that the view keeps its square empty.

#include <QQuickImageProvider>

namespace Auralin {

class TramesIcones;

class FournisseurIcones : public QQuickImageProvider {
public:
    explicit FournisseurIcones(TramesIcones& trames);

    QImage requestImage(const QString& id, QSize* taille, const QSize& tailleDemandee) override;

private:
    TramesIcones& trames_;
};

} // namespace Auralin
