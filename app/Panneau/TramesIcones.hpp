#pragma once
// The rasters of the panel's drawings: each SVG is rasterised once, at four times its own size, and kept for
// the life of the program; a drawing that is missing or unusable is remembered as missing too, so that its
// file is not looked for again. The views scale the raster to the size they draw it at.

#include "app/Panneau/Icone.hpp"

#include <QHash>
#include <QImage>
#include <QString>

namespace Auralin {

class TramesIcones {
public:
    // The drawings of the program's resources.
    static TramesIcones& programme();

    // `dossier` holds one "<name>.svg" per drawing.
    explicit TramesIcones(QString dossier);

    // The raster, a null image when the drawing is missing or unusable. Main thread only.
    QImage trame(Icone icone);

    // The raster of a drawing file: its size times 4 in pixels, transparent where it draws nothing; a null
    // image when the file is not an SVG drawing or its size is empty or absurd.
    static QImage rasterise(const QString& fichier);

private:
    QString dossier_;
    QHash<Icone, QImage> trames_;
};

} // namespace Auralin
