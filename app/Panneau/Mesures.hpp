#pragma once
// The text styles and the fills of the panel as the QML views use them (the singleton "Mesures" of the
// import Auralin.Panneau): a view names its style ("titre", "piece"…) and gets the font, the exact line
// height and the raise of the glyphs; it asks for its colours by appearance and state.

#include "app/Panneau/Couleur.hpp"
#include "app/Panneau/Police.hpp"

#include <QColor>
#include <QFont>
#include <QObject>

namespace Auralin {

class Mesures : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The style's font; sizes are device-independent pixels. A fractional size (10.5) goes through the
    // point size, which Qt keeps fractional, at the screen's logical resolution.
    static QFont qfont(const Fonte& fonte);
    static QColor qcolor(const Couleur& couleur);

    // An unknown style name is a fault of a view: it gets the message style and a warning in the log.
    Q_INVOKABLE QFont fonte(const QString& style) const;
    Q_INVOKABLE qreal hauteurLigne(const QString& style) const;
    Q_INVOKABLE qreal decalage(const QString& style) const;
    Q_INVOKABLE QFont fonteHautParleur() const;

    Q_INVOKABLE QColor encre(bool sombre, qreal opacite) const;
    Q_INVOKABLE QColor fondBouton(bool sombre, bool enfonce, bool survoleOuAppuye) const;

private:
    static const Police& police(const QString& style);
};

} // namespace Auralin
