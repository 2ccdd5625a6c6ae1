#pragma once
// The icons of the followed music apps, as the desktop shows them: the icon named by the "Icon" key of the
// app's desktop entry, looked up in the icon theme (or read from the file it names). The entry is looked for
// at every request, so that an app installed later gets its icon; the icon's name read from an entry is kept
// with the entry's path, and read again when the entry moves.

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

namespace Auralin {

class ImagesApps {
public:
    // The icon of the first of `entrees` (desktop-entry ids such as "spotify.desktop") that is installed, at
    // `cote` pixels; a null image when none is, or when its icon cannot be found.
    QImage icone(const QStringList& entrees, int cote);

private:
    struct Connue {
        QString chemin;
        QString nomIcone;
    };
    QHash<QString, Connue> connues_;
};

} // namespace Auralin
