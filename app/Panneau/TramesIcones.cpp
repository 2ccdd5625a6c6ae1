#include "app/Panneau/TramesIcones.hpp"

#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

namespace Auralin {

namespace {

// Drawings are a few dozen points wide; a larger size is a broken file, not a drawing to allocate for.
constexpr qint64 coteMaximal = 4096;

} // namespace

TramesIcones& TramesIcones::programme() {
    static TramesIcones trames(QStringLiteral(":/Auralin/Panneau/icones"));
    return trames;
}

TramesIcones::TramesIcones(QString dossier) : dossier_(std::move(dossier)) {}

QImage TramesIcones::trame(Icone icone) {
    const auto connue = trames_.constFind(icone);
    if (connue != trames_.constEnd())
        return *connue;
    const QString fichier = dossier_ + u'/' + QString::fromUtf8(nom(icone).data(), qsizetype(nom(icone).size())) +
                            QStringLiteral(".svg");
    const QImage image = rasterise(fichier);
    trames_.insert(icone, image);
    return image;
}

QImage TramesIcones::rasterise(const QString& fichier) {
    // A file that is not a regular one (a FIFO would block the reader) is no drawing.
    if (!QFileInfo(fichier).isFile())
        return {};
    QSvgRenderer dessin(fichier);
    if (!dessin.isValid())
        return {};
    const QSizeF taille = dessin.defaultSize();
    const qint64 largeur = static_cast<qint64>(taille.width()) * 4;
    const qint64 hauteur = static_cast<qint64>(taille.height()) * 4;
    if (largeur < 1 || hauteur < 1 || largeur > coteMaximal || hauteur > coteMaximal)
        return {};
    QImage trame(static_cast<int>(largeur), static_cast<int>(hauteur), QImage::Format_ARGB32_Premultiplied);
    if (trame.isNull())
        return {};
    trame.fill(Qt::transparent);
    QPainter peintre(&trame);
    peintre.setRenderHint(QPainter::Antialiasing);
    dessin.render(&peintre, QRectF(0, 0, largeur, hauteur));
    return trame;
}

} // namespace Auralin
