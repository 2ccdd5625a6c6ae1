#pragma once
// The followed apps' icons for the QML views, as "image://apps/<entry>[,<entry>…]" (desktop-entry ids, the
// first installed one wins). An app without an icon gives a transparent image of the requested size.

#include <QQuickImageProvider>

namespace Auralin {

class ImagesApps;

class FournisseurApps : public QQuickImageProvider {
public:
    explicit FournisseurApps(ImagesApps& images);

    QImage requestImage(const QString& id, QSize* taille, const QSize& tailleDemandee) override;

private:
    ImagesApps& images_;
};

} // namespace Auralin
