#pragma once
// The current track's artwork and the panel's tint. Artwork bytes come from the player or from the network:
// they are decoded with a bounded allocation, and the last artwork decoded is kept with its image, so that
// redrawing with unchanged artwork costs one comparison. The tint is the mean of the most vivid colours of
// the artwork, or of the followed app's icon when there is none; each app's tint is kept once its icon exists.

#include "app/EnEcoute/PochetteEnEcoute.hpp"
#include "app/Panneau/Couleur.hpp"

#include <QByteArray>
#include <QHash>
#include <QImage>

#include <functional>
#include <optional>

namespace Auralin {

class Pochettes {
public:
    // The most memory a decoded artwork may take, in megabytes.
    static constexpr int allocationMaximale = 64;

    // The artwork's image, a null image when the bytes do not decode (the last artwork stays kept).
    QImage image(const QByteArray& donnees);

    // The tint of an artwork; none when it does not decode or has no colour. The same bytes twice in a row
    // are never analysed again, a missing tint included.
    std::optional<Couleur> teinte(const QByteArray& pochette);

    // The tint of an app's icon, kept per app (`cle`) once computed, a missing tint included; while the app
    // has no icon (`icone` gives a null image) nothing is kept, and the icon is asked for again next time.
    std::optional<Couleur> teinteApp(const QString& cle, const std::function<QImage()>& icone);

    // The artwork's bytes as Qt reads them.
    static QByteArray octets(const PochetteEnEcoute& pochette);

    // The mean colour of the most vivid pixels of a 16 × 16 reduction of `image`.
    static std::optional<Couleur> moyenne(const QImage& image);

private:
    static QImage decode(const QByteArray& donnees);

    struct Derniere {
        QByteArray donnees;
        QImage image;
    };
    struct TeinteDerniere {
        QByteArray donnees;
        std::optional<Couleur> couleur;
    };
    std::optional<Derniere> derniere_;
    std::optional<TeinteDerniere> teinteDerniere_;
    QHash<QString, std::optional<Couleur>> teintesApps_;
};

} // namespace Auralin
