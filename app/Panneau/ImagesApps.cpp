/*
 * Finds an app's icon in two steps: the desktop entry gives an icon name, then the name gives an
 * image from a file or the theme. Only the name is cached, so the image itself is loaded again at
 * each request.
 */
#include "app/Panneau/ImagesApps.hpp"

#include "plateforme/EntreeBureau.hpp"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QStandardPaths>

namespace Auralin {

namespace {

// Desktop entries are a few kilobytes; a larger file is not read whole.
constexpr qint64 tailleEntreeMaximale = 256 * 1024;

QString nomIconeDe(const QString& chemin) {
    QFile fichier(chemin);
    // The check for a regular file comes before the open, which on a named pipe could block.
    if (!QFileInfo(chemin).isFile() || !fichier.open(QIODevice::ReadOnly))
        return {};
    const QByteArray texte = fichier.read(tailleEntreeMaximale);
    const auto nom = AuralinPlateforme::valeurEntree(std::string_view(texte.constData(), std::size_t(texte.size())),
                                                     "Icon");
    return nom ? QString::fromStdString(*nom) : QString();
}

QImage imageDeLIcone(const QString& nomIcone, int cote) {
    if (QFileInfo(nomIcone).isAbsolute()) {
        // An icon given as a file: read only a regular file, at the size asked.
        if (!QFileInfo(nomIcone).isFile())
            return {};
        QImageReader lecteur(nomIcone);
        lecteur.setAllocationLimit(64);
        // The size comes from the image's header, before decoding. A format that doesn't report it
        // is read at its own size.
        if (lecteur.size().isValid())
            lecteur.setScaledSize(lecteur.size().scaled(cote, cote, Qt::KeepAspectRatio));
        return lecteur.read();
    }
    const QIcon icone = QIcon::fromTheme(nomIcone);
    if (icone.isNull())
        return {};
    return icone.pixmap(cote, cote).toImage();
}

} // namespace

QImage ImagesApps::icone(const QStringList& entrees, int cote) {
    for (const QString& entree : entrees) {
        const QString chemin = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entree);
        if (chemin.isEmpty()) {
            // Forgetting a removed app makes a later install read its entry afresh, even at the
            // same path.
            connues_.remove(entree);
            continue;
        }
        auto connue = connues_.find(entree);
        if (connue == connues_.end() || connue->chemin != chemin)
            connue = connues_.insert(entree, {chemin, nomIconeDe(chemin)});
        // An entry without an icon name doesn't end the search; the next one is tried.
        if (connue->nomIcone.isEmpty())
            continue;
        // The first entry with an icon name decides: if its image can't be loaded, the result is
        // null and later entries aren't tried.
        return imageDeLIcone(connue->nomIcone, cote);
    }
    return {};
}

} // namespace Auralin
