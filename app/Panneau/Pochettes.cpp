/*
 * Decodes artwork and computes tints, each behind its own small cache. `teinte` goes through
 * `image`, so showing an artwork and tinting the panel from it share one decoding. Artwork and app
 * icons then meet in `moyenne`, which shrinks the image and passes its raw bytes to `moyenneVive`.
 * The artwork caches hold one entry each, compared by content, while app tints accumulate by key.
 */
#include "app/Panneau/Pochettes.hpp"

#include "app/Panneau/MoyenneVive.hpp"

#include <QBuffer>
#include <QImageReader>

#include <array>
#include <cstring>

namespace Auralin {

QImage Pochettes::image(const QByteArray& donnees) {
    if (derniere_ && derniere_->donnees == donnees)
        return derniere_->image;
    QImage image = decode(donnees);
    if (image.isNull())
        return {};
    // Reached only after a successful decoding: bytes that fail leave the previous entry in place
    // and are decoded again at the next call.
    derniere_ = Derniere{donnees, image};
    return image;
}

QByteArray Pochettes::octets(const PochetteEnEcoute& pochette) {
    const auto* donnees = pochette.donnees();
    // This constructor copies the bytes, so the result does not depend on the artwork's lifetime.
    return QByteArray(reinterpret_cast<const char*>(donnees->data()), static_cast<qsizetype>(donnees->size()));
}

QImage Pochettes::decode(const QByteArray& donnees) {
    QByteArray copie = donnees;
    QBuffer tampon(&copie);
    tampon.open(QIODevice::ReadOnly);
    QImageReader lecteur(&tampon);
    // The format is recognised from the bytes themselves, as a memory buffer has no file name to
    // go by.
    lecteur.setDecideFormatFromContent(true);
    // Qt refuses, before decoding, an image whose pixels would need more than this.
    lecteur.setAllocationLimit(allocationMaximale);
    return lecteur.read();
}

std::optional<Couleur> Pochettes::teinte(const QByteArray& pochette) {
    if (teinteDerniere_ && teinteDerniere_->donnees == pochette)
        return teinteDerniere_->couleur;
    const QImage decodee = image(pochette);
    std::optional<Couleur> couleur = decodee.isNull() ? std::nullopt : moyenne(decodee);
    // Stored even when there is no colour, unlike `derniere_`, so a failed decoding is not
    // repeated for the tint.
    teinteDerniere_ = TeinteDerniere{pochette, couleur};
    return couleur;
}

std::optional<Couleur> Pochettes::teinteApp(const QString& cle, const std::function<QImage()>& icone) {
    const auto connue = teintesApps_.constFind(cle);
    if (connue != teintesApps_.constEnd())
        return *connue;
    const QImage image = icone();
    if (image.isNull())
        return std::nullopt;
    const std::optional<Couleur> couleur = moyenne(image);
    teintesApps_.insert(cle, couleur);
    return couleur;
}

std::optional<Couleur> Pochettes::moyenne(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    // Scaling is done on premultiplied pixels so that the colour of transparent ones does not
    // bleed into their neighbours. The last conversion fixes the byte order to R, G, B, A on every
    // machine, as `moyenneVive` expects.
    const QImage reduite = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                               .scaled(cotePixelsTeinte, cotePixelsTeinte, Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (reduite.isNull())
        return std::nullopt;
    std::array<std::uint8_t, cotePixelsTeinte * cotePixelsTeinte * 4> pixels{};
    // Copied line by line, 16 × 4 = 64 bytes each, because the spacing of lines in memory is the
    // image's own affair and the array must be contiguous.
    for (int ligne = 0; ligne < cotePixelsTeinte; ++ligne)
        std::memcpy(pixels.data() + ligne * cotePixelsTeinte * 4, reduite.constScanLine(ligne), cotePixelsTeinte * 4);
    return moyenneVive(pixels);
}

} // namespace Auralin
