/*
 * Shows a small volume window for new volume-key presses and takes it away after a pause. A press
 * read from the state goes through suis() to montre(), which makes the window on first need, fills
 * the view's properties, fades it in and restarts the erase. The erase is a cancellable coroutine
 * that ends in efface(), as masque() does. visible_ stays true during the fade out, so a press at
 * that moment carries on the same showing.
 */
#include "app/Panneau/ControleurIndicateur.hpp"

#include "app/Etat/Texte.hpp"
#include "app/Etat/TextesPieces.hpp"
#include "app/Panneau/EnregistrementPanneau.hpp"
#include "app/Panneau/FenetreFlottante.hpp"
#include "app/Panneau/Palette.hpp"
#include "app/Panneau/SymboleHautParleur.hpp"
#include "app/Panneau/TexteAffiche.hpp"
#include "app/Panneau/VueHote.hpp"
#include "fondation/Nombres.hpp"
#include "fondation/Sommeil.hpp"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QScreen>

#include <chrono>

namespace Auralin {

namespace {

using namespace std::chrono_literals;

constexpr int largeur = 300;
constexpr int hauteur = 69;
constexpr double largeurJauge = 236;

double secondes(Duree duree) { return std::chrono::duration<double>(duree).count(); }

// Where the volume went: the one room's name, or how many rooms.
std::string destination(const ReglageTouches& reglage) {
    // A single room without a name still gets a text, "Saved room".
    if (reglage.noms.size() == 1) return reglage.noms.front().value_or(Texte::t("Saved room"));
    return Texte::nombreDePieces(static_cast<std::int64_t>(reglage.noms.size()));
}

} // namespace

ControleurIndicateur::ControleurIndicateur(asio::any_io_executor principal,
                                           std::function<std::optional<ReglageTouches>()> dernierReglage,
                                           std::function<bool()> panneauOuvert, Journal journal, QQmlEngine& moteur,
                                           Palette& palette)
    : principal_(std::move(principal)), dernierReglage_(std::move(dernierReglage)),
      panneauOuvert_(std::move(panneauOuvert)), journal_(std::move(journal)), moteur_(moteur), palette_(palette) {
    // Following starts last, once the fields that suis() and montre() read are in place.
    suivi_ = SuiviContinu(principal_, [this] { suis(); });
}

ControleurIndicateur::~ControleurIndicateur() {
    // The erase coroutine holds this; after each wait it tests its cancellation before it touches
    // a field.
    if (effacement_) effacement_->annule();
}

void ControleurIndicateur::suis() {
    const auto reglage = dernierReglage_();
    // An empty dernierNumero_ differs from any number, so the first press read counts as new.
    if (reglage && reglage->numero != dernierNumero_) montre(*reglage);
}

void ControleurIndicateur::montre(const ReglageTouches& reglage) {
    // Remembered first: a press made while the panel is open is never shown later.
    dernierNumero_ = reglage.numero;
    if (panneauOuvert_()) return;
    if (!fenetre_) creeFenetre();
    QQuickItem* racine = vue_->racine();
    const auto symbole = symboleHautParleur(reglage.niveau, reglage.muet);
    racine->setProperty("destination", texteAffiche(QString::fromStdString(destination(reglage))));
    racine->setProperty("ondes", ondes(symbole));
    racine->setProperty("muet", symbole == SymboleHautParleur::muet);
    racine->setProperty("remplissage", largeurRemplie(reglage.niveau, largeurJauge, fenetre_->devicePixelRatio()));
    racine->setProperty("valeurLue", QString::fromStdString(reglage.muet ? Texte::t("Muted")
                                                                          : Texte::pourcentage(reglage.niveau)));
    racine->setProperty("libelleJauge", QString::fromStdString(Texte::t("Volume")));
    const Instant maintenant = HorlogeContinue::now();
    // A press during a showing skips this block and keeps its start time and place. Presses at 0 s
    // and 1 s make one showing with 2 updates, and the wait before the erase restarts at 1 s.
    if (!visible_) {
        visible_ = true;
        apparition_ = maintenant;
        misesAJour_ = 0;
        place();
        // Set before the window is presented, so that the fade starts from nothing instead of a
        // flash at full opacity.
        fenetre_->setOpacity(fonduInstantane() ? 1.0 : 0.0);
        fenetre_->presente();
    }
    fondu(1.0, 120ms);
    ++misesAJour_;
    derniereMiseAJour_ = maintenant;
    programmeEffacement();
}

void ControleurIndicateur::creeFenetre() {
    fenetre_ = std::make_unique<FenetreFlottante>();
    fenetre_->setObjectName(QStringLiteral("panneau.indicateur"));
    fenetre_->reglePrendLeClavier(false);
    fenetre_->setFlag(Qt::WindowTransparentForInput, true);
    fenetre_->arrondis(22);
    fenetre_->resize(largeur, hauteur);
    // Made together with the window and kept as long, so montre() may use vue_ as soon as fenetre_
    // exists.
    vue_ = new VueHote(moteur_, vue("IndicateurVue"), {}, *fenetre_);
    ++fenetresCreees_;
    journal_("indicateur de volume : fenêtre créée (première touche retenue)");
}

void ControleurIndicateur::place() {
    QScreen* ecran = QGuiApplication::primaryScreen();
    if (!ecran) {
        const auto ecrans = QGuiApplication::screens();
        if (ecrans.isEmpty()) return;
        ecran = ecrans.front();
    }
    const QRect zone = ecran->availableGeometry();
    // An available area of 1920 by 1050 at (0, 30) puts the window at x = 1920 - 10 - 300 = 1610
    // and y = 36.
    fenetre_->setGeometry(zone.x() + zone.width() - 10 - largeur, zone.y() + 6, largeur, hauteur);
}

void ControleurIndicateur::programmeEffacement() {
    // The erase of the press before is dropped, so the wait counts from the latest press.
    if (effacement_) effacement_->annule();
    effacement_ = lance(principal_, [this]() -> asio::awaitable<void> {
        co_await dors(1500ms);
        if (co_await estAnnulee() || !fenetre_) co_return;
        fondu(0.0, 250ms);
        if (!fonduInstantane()) {
            // As long as the fade itself: the window is hidden once it has faded out.
            co_await dors(250ms);
            // A press during the fade brings the window back: it stays.
            if (co_await estAnnulee()) co_return;
        }
        fenetre_->hide();
        efface();
    });
}

void ControleurIndicateur::masque() {
    // Returns early when nothing shows, so that opening the panel logs no erase that did not
    // happen.
    if (!fenetre_ || !visible_) return;
    if (effacement_) effacement_->annule();
    fenetre_->hide();
    efface();
}

void ControleurIndicateur::efface() {
    visible_ = false;
    // The coroutine reaches this as its last step and lets go of its own handle here.
    effacement_.reset();
    const Instant maintenant = HorlogeContinue::now();
    Effacement chiffres;
    // After a single press and a full fade both durations come to about 1.5 + 0.25 = 1.75 s.
    chiffres.apresDernierePression = derniereMiseAJour_ ? secondes(maintenant - *derniereMiseAJour_) : 0;
    chiffres.montreDurant = apparition_ ? secondes(maintenant - *apparition_) : 0;
    chiffres.misesAJour = misesAJour_;
    dernierEffacement_ = chiffres;
    journal_("indicateur de volume : effacé " + texteFixe(chiffres.apresDernierePression, 0, 2) +
             " s après la dernière pression (" + texteEntier(chiffres.misesAJour) + " réglage(s) montré(s) en " +
             texteFixe(chiffres.montreDurant, 0, 2) + " s)");
}

bool ControleurIndicateur::fonduInstantane() const { return palette_.mouvementReduit() || !palette_.compositeur(); }

void ControleurIndicateur::fondu(double opacite, Duree duree) {
    if (fonduInstantane()) {
        fenetre_->setOpacity(opacite);
        return;
    }
    // Without a start value the animation begins at the current opacity, so a press during the
    // fade out brings the window back from where it stands. The window is its parent, so it goes
    // with it at the latest.
    auto* animation = new QPropertyAnimation(fenetre_.get(), "opacity", fenetre_.get());
    animation->setDuration(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(duree).count()));
    animation->setEndValue(opacite);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace Auralin
