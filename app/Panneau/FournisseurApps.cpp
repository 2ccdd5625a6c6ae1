#include "app/Panneau/FournisseurApps.hpp"

#include "app/Panneau/ImagesApps.hpp"

namespace Auralin {

namespace {

// The size an icon is asked for when the view gives none: the largest the panel draws, at twice its scale.
constexpr int coteParDefaut = 128;

} // namespace

FournisseurApps::FournisseurApps(ImagesApps& images)
    : QQuickImageProvider(QQuickImageProvider::Image), images_(images) {}

QImage FournisseurApps::requestImage(const QString& id, QSize* taille, const QSize& tailleDemandee) {
    const int cote = tailleDemandee.isValid() ? std::max(tailleDemandee.width(), tailleDemandee.height())
                                              : coteParDefaut;
    QImage image = images_.icone(id.split(u',', Qt::SkipEmptyParts), cote);
    if (image.isNull()) {
        image = QImage(cote, cote, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (taille)
        *taille = image.size();
    return image;
}

} // namespace Auralin
