/*
 * Translates the panel's own text styles and colours into Qt fonts and colours for the QML views.
 * Each style query resolves the name through the same lookup, so the font, line height and raise
 * of a given name come from one style.
 */
#include "app/Panneau/Mesures.hpp"

#include "app/Panneau/TeintesPanneau.hpp"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QtDebug>

#include <cmath>

namespace Auralin {

QFont Mesures::qfont(const Fonte& fonte) {
    // Starts from the system's fixed-width font or the application's font, so the family follows
    // the desktop and only weight and size are set here.
    QFont police = fonte.chasseFixe ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QGuiApplication::font();
    switch (fonte.graisse) {
    case Graisse::normale:
        police.setWeight(QFont::Normal);
        break;
    case Graisse::moyenne:
        police.setWeight(QFont::Medium);
        break;
    case Graisse::demiGrasse:
        police.setWeight(QFont::DemiBold);
        break;
    case Graisse::grasse:
        police.setWeight(QFont::Bold);
        break;
    }
    // Pixel sizes are whole numbers in QFont, so only a size without a fraction can take this way.
    if (fonte.taille == std::floor(fonte.taille)) {
        police.setPixelSize(static_cast<int>(fonte.taille));
    } else {
        const QScreen* ecran = QGuiApplication::primaryScreen();
        const qreal resolution = ecran ? ecran->logicalDotsPerInchY() : 96;
        // A point is 1/72 inch: 10.5 pixels at 96 dots per inch become 10.5 * 72 / 96 = 7.875
        // points. Without a screen, 96 is assumed.
        police.setPointSizeF(fonte.taille * 72 / resolution);
    }
    return police;
}

QColor Mesures::qcolor(const Couleur& couleur) {
    return QColor::fromRgbF(static_cast<float>(couleur.rouge), static_cast<float>(couleur.vert),
                            static_cast<float>(couleur.bleu), static_cast<float>(couleur.opacite));
}

// Returns a reference to the style found, or to the message style, so callers needn't handle an
// unknown name.
const Police& Mesures::police(const QString& style) {
    if (const Police* trouvee = Police::parNom(style.toStdString()))
        return *trouvee;
    qWarning("style de texte inconnu : %s", qUtf8Printable(style));
    return Police::message;
}

QFont Mesures::fonte(const QString& style) const { return qfont(police(style).fonte); }

qreal Mesures::hauteurLigne(const QString& style) const { return police(style).hauteurLigne; }

qreal Mesures::decalage(const QString& style) const { return police(style).decalage; }

QFont Mesures::fonteHautParleur() const { return qfont(Police::hautParleur); }

QColor Mesures::encre(bool sombre, qreal opacite) const { return qcolor(Couleur::encre(sombre, opacite)); }

QColor Mesures::fondBouton(bool sombre, bool enfonce, bool survoleOuAppuye) const {
    return qcolor(TeintesPanneau::fondBouton(sombre, enfonce, survoleOuAppuye));
}

} // namespace Auralin
