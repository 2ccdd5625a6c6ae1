/*
 * Splits the id into a drawing's name and a colour, fetches the raster and, for a template
 * drawing, recolours it.
 */
#include "app/Panneau/FournisseurIcones.hpp"

#include "app/Panneau/TramesIcones.hpp"

#include <QPainter>

namespace Auralin {

FournisseurIcones::FournisseurIcones(TramesIcones& trames)
    : QQuickImageProvider(QQuickImageProvider::Image), trames_(trames) {}

QImage FournisseurIcones::requestImage(const QString& id, QSize* taille, const QSize& tailleDemandee) {
    const QString nomDessin = id.section(u'/', 0, 0);
    const QColor couleur(u'#' + id.section(u'/', 1, 1));
    const std::optional<Icone> icone = iconeNommee(nomDessin.toStdString());
    QImage image = icone ? trames_.trame(*icone) : QImage();
    // Past this test `icone` holds a value, since a non-null image comes only from a known name.
    if (image.isNull()) {
        image = QImage(tailleDemandee.isValid() ? tailleDemandee : QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    } else if (estModele(*icone) && couleur.isValid()) {
        // Painting on a copy leaves the raster obtained from `trames_` unchanged.
        image = image.copy();
        QPainter peintre(&image);
        // SourceIn keeps the drawing's alpha and replaces its colour, so soft edges stay soft.
        peintre.setCompositionMode(QPainter::CompositionMode_SourceIn);
        peintre.fillRect(image.rect(), QColor(couleur.red(), couleur.green(), couleur.blue()));
    }
    if (taille)
        *taille = image.size();
    return image;
}

} // namespace Auralin
