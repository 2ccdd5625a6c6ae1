#include "app/Panneau/ControleurPanneau.hpp"

#include "app/Panneau/EnregistrementPanneau.hpp"
#include "app/Panneau/FenetreFlottante.hpp"
#include "app/Panneau/ImagesApps.hpp"
#include "app/Panneau/ImagesAuralin.hpp"
#include "app/Panneau/Palette.hpp"
#include "app/Panneau/PlacementPanneau.hpp"
#include "app/Panneau/VueHote.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>

#include <chrono>

namespace Auralin {

namespace {

// Under a window manager, a click on a tray takes the keyboard from the panel before the icon is activated:
// the activation that follows so closely is the click that closed the panel, not a new opening.
constexpr Duree delaiClicSurIcone = std::chrono::milliseconds(400);

Rectangle rectangle(const QRect& r) { return {double(r.x()), double(r.y()), double(r.width()), double(r.height())}; }

} // namespace

struct ControleurPanneau::Interne {
    Palette palette;
    ImagesApps apps;
    QQmlEngine moteur;
    std::unique_ptr<VueHote> vuePanneau;
};

std::string_view texte(ControleurPanneau::Fermeture raison) noexcept {
    switch (raison) {
    case ControleurPanneau::Fermeture::icone: return "clic sur l'icône";
    case ControleurPanneau::Fermeture::clicAilleurs: return "clic hors de l'app";
    case ControleurPanneau::Fermeture::clicFenetre: return "clic dans une autre fenêtre de l'app";
    case ControleurPanneau::Fermeture::echap: return "touche Échap";
    case ControleurPanneau::Fermeture::geste:
        return "geste du panneau (ouvrir une app, premier lancement, mentions légales)";
    }
    return "";
}

ControleurPanneau::ControleurPanneau(Etat& etat, asio::any_io_executor principal, Journal journal,
                                     std::function<RechercheMisesAJour()> rechercheMisesAJour,
                                     std::function<void()> quitte)
    : etat_(etat), principal_(std::move(principal)), journal_(std::move(journal)),
      rechercheMisesAJour_(std::move(rechercheMisesAJour)), quitte_(std::move(quitte)),
      interne_(std::make_unique<Interne>()), icone_(std::make_unique<QSystemTrayIcon>()) {
    preparePanneau(interne_->moteur, interne_->palette, interne_->apps);
    const QColor encre = interne_->palette.sombre() ? QColor(Qt::white) : QColor(0x30, 0x30, 0x30);
    icone_->setIcon(QIcon(QPixmap::fromImage(ImagesAuralin::iconeBarre(true, encre))));
    icone_->setToolTip(QStringLiteral("Auralin"));
    connect(icone_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason raison) {
        if (raison == QSystemTrayIcon::Trigger) bascule(QCursor::pos());
    });
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &ControleurPanneau::activationChange);
    icone_->show();
}

ControleurPanneau::~ControleurPanneau() { surveilleClics(false); }

bool ControleurPanneau::ouvert() const { return panneau_ && panneau_->isVisible(); }

void ControleurPanneau::bascule(QPoint pointeur) {
    if (ouvert()) {
        ferme(Fermeture::icone);
        return;
    }
    if (derniereFermeture_ == Fermeture::clicAilleurs && HorlogeContinue::now() - instantFermeture_ < delaiClicSurIcone) {
        derniereFermeture_ = Fermeture::icone;
        return;
    }
    pointeur_ = pointeur;
    ouvre();
}

void ControleurPanneau::ouvre() {
    if (ouvert()) return;
    if (!panneau_) creePanneau();
    place();
    panneau_->presente();
    surveilleClics(true);
}

void ControleurPanneau::creePanneau() {
    panneau_ = std::make_unique<FenetreFlottante>();
    panneau_->setObjectName(QStringLiteral("panneau"));
    panneau_->arrondis(28);
    panneau_->surEchap = [this] { ferme(Fermeture::echap); };
    interne_->vuePanneau = std::make_unique<VueHote>(interne_->moteur, vue("PanneauSimple"), QVariantMap{}, *panneau_);
    connect(interne_->vuePanneau.get(), &VueHote::tailleIdealeChange, this, [this](QSize taille) {
        panneau_->resize(taille);
        place();
    });
}

void ControleurPanneau::place() {
    std::optional<Rectangle> repere;
    const QRect geometrie = icone_->geometry();
    if (geometrie.isValid() && !geometrie.isEmpty())
        repere = rectangle(geometrie);
    else if (pointeur_)
        repere = Rectangle{double(pointeur_->x()), double(pointeur_->y()), 0, 0};
    QScreen* ecran = repere ? QGuiApplication::screenAt(QPoint(int(repere->x), int(repere->y))) : nullptr;
    if (!ecran) ecran = QGuiApplication::primaryScreen();
    std::optional<Rectangle> zone;
    if (ecran) zone = rectangle(ecran->availableGeometry());
    const auto cadre = PlacementPanneau::panneau(panneau_->width(), panneau_->height(), repere, zone);
    if (!cadre) return;
    panneau_->setGeometry(int(cadre->x), int(cadre->y), int(cadre->largeur), int(cadre->hauteur));
}

void ControleurPanneau::ferme(Fermeture raison) {
    derniereFermeture_ = raison;
    instantFermeture_ = HorlogeContinue::now();
    if (panneau_) panneau_->hide();
    surveilleClics(false);
}

void ControleurPanneau::noteMiseAJourEnAttente(bool enAttente) { (void)enAttente; }

void ControleurPanneau::surveilleClics(bool active) {
    if (active == surveille_) return;
    surveille_ = active;
    if (active)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool ControleurPanneau::eventFilter(QObject* objet, QEvent* evenement) {
    if (evenement->type() == QEvent::MouseButtonPress && objet->isWindowType())
        return clicLocal(static_cast<QWindow*>(objet));
    return false;
}

bool ControleurPanneau::clicLocal(QWindow* fenetre) {
    if (fenetre == panneau_.get()) return false;
    // The tray icon's own window is no panel window: its activation decides.
    if (!qobject_cast<QQuickWindow*>(fenetre)) return false;
    ferme(Fermeture::clicFenetre);
    return false;
}

void ControleurPanneau::activationChange(QWindow* fenetre) {
    // The keyboard went to a window of another program.
    if (ouvert() && !fenetre) ferme(Fermeture::clicAilleurs);
}

std::string ControleurPanneau::ressources() { return {}; }

} // namespace Auralin
