#include "app/Panneau/FondVerre.hpp"

#include "app/Panneau/Mesures.hpp"
#include "app/Panneau/TeintesPanneau.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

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
void FondVerre::regleFondRendu(std::optional<FondRendu> fondRendu) { regle(fondRendu_, fondRendu); }

QVariant FondVerre::fondRenduVariant() const {
    return fondRendu_ ? QVariant::fromValue(*fondRendu_) : QVariant();
}

void FondVerre::regleFondRenduVariant(const QVariant& fondRendu) {
    regleFondRendu(fondRendu.canConvert<FondRendu>() ? std::optional(fondRendu.value<FondRendu>()) : std::nullopt);
}

void FondVerre::paint(QPainter* peintre) {
    const QRectF cadre = boundingRect();
    const qreal rayon = std::min({rayon_, cadre.width() / 2, cadre.height() / 2});
    peintre->setRenderHint(QPainter::Antialiasing);
    peintre->setPen(Qt::NoPen);
    if (fondRendu_) {
        QPainterPath forme;
        forme.addRoundedRect(cadre, rayon, rayon);
        peinsImitation(*peintre, forme);
    } else {
        std::optional<Couleur> voile;
        if (voile_.isValid())
            voile = Couleur{voile_.redF(), voile_.greenF(), voile_.blueF(), voile_.alphaF()};
        peintre->setBrush(Mesures::qcolor(TeintesPanneau::verre(sombre_, voile, compositeur_)));
        peintre->drawRoundedRect(cadre, rayon, rayon);
    }
    peinsBord(*peintre, rayon);
}

namespace {

// Where the backdrop's coordinates start: the nearest enclosing item named "planche", else the scene.
QQuickItem* planche(QQuickItem& item) {
    QQuickItem* haut = &item;
    for (QQuickItem* parent = item.parentItem(); parent; parent = parent->parentItem()) {
        if (parent->objectName() == QLatin1String("planche")) return parent;
        haut = parent;
    }
    return haut;
}

// The luminosity blend of a flat grey of `niveau` at `opacite` over `image`: each pixel keeps its hue and
// saturation and takes the grey's luminosity (the W3C compositing formulas), mixed in at `opacite`.
void melangeLuminosite(QImage& image, double niveau, double opacite) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* ligne = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double c[3] = {qRed(ligne[x]) / 255.0, qGreen(ligne[x]) / 255.0, qBlue(ligne[x]) / 255.0};
            const auto lum = [](const double* v) { return 0.3 * v[0] + 0.59 * v[1] + 0.11 * v[2]; };
            const double ecart = niveau - lum(c);
            double m[3] = {c[0] + ecart, c[1] + ecart, c[2] + ecart};
            const double l = lum(m);
            const double bas = std::min({m[0], m[1], m[2]});
            const double haut = std::max({m[0], m[1], m[2]});
            for (double& v : m) {
                if (bas < 0) v = l + (v - l) * l / (l - bas);
                if (haut > 1) v = l + (v - l) * (1 - l) / (haut - l);
            }
            const auto canal = [&](int i) {
                return int(std::lround(255 * std::clamp(c[i] + (m[i] - c[i]) * opacite, 0.0, 1.0)));
            };
            ligne[x] = qRgba(canal(0), canal(1), canal(2), qAlpha(ligne[x]));
        }
    }
}

} // namespace

void FondVerre::peinsImitation(QPainter& peintre, const QPainterPath& forme) {
    const QRectF cadre = boundingRect();
    // The outer shadow, 24 soft and 8 lower, seen only outside the shape: rings of the shape growing out to
    // the shadow's reach, each adding a little darkness, fade it out.
    {
        constexpr int anneaux = 12;
        constexpr qreal portee = 24;
        const qreal opacite = sombre_ ? 0.45 : 0.25;
        QPainterPath dehors;
        dehors.addRect(cadre.adjusted(-96, -96, 96, 96));
        peintre.save();
        peintre.setClipPath(dehors.subtracted(forme));
        peintre.setBrush(QColor::fromRgbF(0, 0, 0, float(opacite / anneaux * 1.5)));
        const QRectF ombre = cadre.translated(0, 8);
        for (int i = 0; i < anneaux; ++i) {
            const qreal marge = portee * (i + 1) / anneaux;
            const qreal rayon = std::min({rayon_, cadre.width() / 2, cadre.height() / 2}) + marge;
            peintre.drawRoundedRect(ombre.adjusted(-marge, -marge, marge, marge), rayon, rayon);
        }
        peintre.restore();
    }
    // The backdrop lined up with the area it was taken from, under the tint and the veils, as one picture.
    QImage groupe(cadre.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    groupe.fill(Qt::transparent);
    {
        QPainter calque(&groupe);
        calque.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF origine = mapToItem(planche(*this), QPointF(0, 0));
        calque.drawImage(QRectF(-origine, fondRendu_->taille), fondRendu_->imageFloue);
        if (voile_.isValid()) calque.fillRect(groupe.rect(), voile_);
    }
    melangeLuminosite(groupe, sombre_ ? 64 / 255.0 : 217 / 255.0, sombre_ ? 0.8 : 0.55);
    if (!sombre_) {
        QPainter calque(&groupe);
        calque.fillRect(groupe.rect(), QColor::fromRgbF(217 / 255.f, 217 / 255.f, 217 / 255.f, 0.4f));
    }
    peintre.save();
    peintre.setClipPath(forme);
    peintre.drawImage(cadre.topLeft(), groupe);
    peintre.restore();
}

void FondVerre::peinsBord(QPainter& peintre, qreal rayon) {
    // The hairline edge, inside the shape, separates the glass from a ground of the same shade.
    const QColor bord = sombre_ ? QColor::fromRgbF(166 / 255.f, 166 / 255.f, 166 / 255.f, 0.55f)
                                : QColor::fromRgbF(219 / 255.f, 219 / 255.f, 219 / 255.f, 0.9f);
    peintre.setBrush(Qt::NoBrush);
    peintre.setPen(QPen(bord, 0.5));
    const QRectF interieur = boundingRect().adjusted(0.25, 0.25, -0.25, -0.25);
    peintre.drawRoundedRect(interieur, std::max<qreal>(rayon - 0.25, 0), std::max<qreal>(rayon - 0.25, 0));
}

} // namespace Auralin
