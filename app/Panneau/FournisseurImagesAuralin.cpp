/*
 * Serves one drawing, tinted with the colour read from the id's second segment.
 */
#include "app/Panneau/FournisseurImagesAuralin.hpp"

#include "app/Panneau/ImagesAuralin.hpp"

namespace Auralin {

FournisseurImagesAuralin::FournisseurImagesAuralin() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage FournisseurImagesAuralin::requestImage(const QString& id, QSize* taille, const QSize& tailleDemandee) {
    const QColor couleur(u'#' + id.section(u'/', 1, 1));
    // "barre/ff0000" gives red; a missing or unreadable colour gives black.
    QImage image = ImagesAuralin::barreTeinte(couleur.isValid() ? couleur : QColor(Qt::black));
    if (image.isNull()) {
        image = QImage(tailleDemandee.isValid() ? tailleDemandee : QSize(18, 18), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (taille) *taille = image.size();
    return image;
}

} // namespace Auralin
