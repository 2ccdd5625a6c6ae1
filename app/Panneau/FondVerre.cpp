#include "app/Panneau/FondVerre.hpp"

#include "app/Panneau/Mesures.hpp"
#include "app/Panneau/TeintesPanneau.hpp"

#include <QPainter>
#include <QPainterPath>

namespace Auralin {

FondVerre::FondVerre(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

template <typename T> void FondVerre::regle(T& champ, const T& valeur) {
    if (champ == valeur)
        return;
    champ = valeur;
    update();
    Q_EMIT aspectChange();
}

void FondVerre::regleRayon(qreal rayon) { regle(rayon_, rayon); }
void FondVerre::regleVoile(const QColor& voile) { regle(voile_, voile); }
void FondVerre::regleSombre(bool sombre) { regle(sombre_, sombre); }
void FondVerre::regleCompositeur(bool compositeur) { regle(compositeur_, compositeur); }

void FondVerre::paint(QPainter* peintre) {
    std::optional<Couleur> voile;
    if (voile_.isValid())
        voile = Couleur{voile_.redF(), voile_.greenF(), voile_.blueF(), voile_.alphaF()};
    const QRectF cadre = boundingRect();
    const qreal rayon = std::min({rayon_, cadre.width() / 2, cadre.height() / 2});
    peintre->setRenderHint(QPainter::Antialiasing);
    peintre->setPen(Qt::NoPen);
    peintre->setBrush(Mesures::qcolor(TeintesPanneau::verre(sombre_, voile, compositeur_)));
    peintre->drawRoundedRect(cadre, rayon, rayon);
    // The hairline edge, inside the shape, separates the glass from a ground of the same shade.
    const QColor bord = sombre_ ? QColor::fromRgbF(166 / 255.f, 166 / 255.f, 166 / 255.f, 0.55f)
                                : QColor::fromRgbF(219 / 255.f, 219 / 255.f, 219 / 255.f, 0.9f);
    peintre->setBrush(Qt::NoBrush);
    peintre->setPen(QPen(bord, 0.5));
    const QRectF interieur = cadre.adjusted(0.25, 0.25, -0.25, -0.25);
    peintre->drawRoundedRect(interieur, std::max<qreal>(rayon - 0.25, 0), std::max<qreal>(rayon - 0.25, 0));
}

} // namespace Auralin
