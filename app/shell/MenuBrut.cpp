/*
 * Builds a tray icon and its menu, either from the shared state or, without one, from a single
 * problem line. Each time the menu is about to open it is emptied and built again from what the
 * state says then; its items are not updated while it stays open. The closures that act on the
 * state share its ownership, and those whose operation is a coroutine also hold the executor on
 * which they start it. Apart from the menu, a follower reads the rooms and switches the icon
 * between lit and dimmed.
 */
#include "app/shell/MenuBrut.hpp"

#include "app/Etat/AppSuivie.hpp"
#include "app/Etat/Etat.hpp"
#include "app/Etat/ResumePieces.hpp"
#include "app/Etat/TextesCapture.hpp"
#include "app/Etat/TextesEnEcoute.hpp"
#include "app/Etat/TextesFixes.hpp"
#include "app/Etat/TextesOuverture.hpp"
#include "app/Etat/TextesPieces.hpp"
#include "app/Etat/TextesSalles.hpp"
#include "app/Etat/TextesSources.hpp"
#include "app/Panneau/TexteAffiche.hpp"
#include "fondation/Tache.hpp"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include <chrono>

namespace Auralin {

namespace {

// The desktop's speaker icon; a drawn one when the icon theme has none. Dimmed, it says the sound plays
// here (or that nothing can be sent).
QIcon icone(bool grisee) {
    const QIcon theme = QIcon::fromTheme(QStringLiteral("audio-speakers"));
    // The theme's icon is flattened to one 64-pixel image in the wanted mode, so the dimming is
    // part of the picture and does not depend on how the tray draws it.
    if (!theme.isNull()) return QIcon(theme.pixmap(64, grisee ? QIcon::Disabled : QIcon::Normal));
    QPixmap image(64, 64);
    image.fill(Qt::transparent);
    QPainter peintre(&image);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setPen(Qt::NoPen);
    peintre.setBrush(grisee ? QColor(128, 128, 128) : QColor(230, 230, 230));
    // The drawn speaker: a cabinet 32 wide and 52 high, centred in the 64-pixel square, with a
    // large cone below and a small one above.
    peintre.drawRoundedRect(QRectF(16, 6, 32, 52), 6, 6);
    peintre.setBrush(grisee ? QColor(64, 64, 64) : QColor(32, 32, 32));
    peintre.drawEllipse(QPointF(32, 38), 10, 10);
    peintre.drawEllipse(QPointF(32, 17), 4, 4);
    return QIcon(image);
}

// Room names, what the player plays and the receivers' names are inside the lines: every line goes through
// the panel's rule for texts from outside.
QString texteQt(const std::string& texte) {
    return texteAffiche(QString::fromStdString(texte));
}
QString indente(const std::string& texte) { return QStringLiteral("  ") + texteQt(texte); }

// A line to read, not to choose. The action is returned so that a caller can still add a check
// mark to it.
QAction* informatif(QMenu& menu, const QString& titre) {
    QAction* action = menu.addAction(titre);
    action->setEnabled(false);
    return action;
}

// The item's choice runs `geste` directly, from the item's own signal.
QAction* choix(QMenu& menu, const QString& titre, std::function<void()> geste) {
    QAction* action = menu.addAction(titre);
    // The connection lives as long as the action. The menu owns the action and deletes it when
    // cleared, which also frees `geste` and what it captured.
    QObject::connect(action, &QAction::triggered, std::move(geste));
    return action;
}

// Each choice starts its own task on the main executor, which nothing waits for: failures show through
// the state. The state is held by the task's frame.
asio::awaitable<void> allume(std::shared_ptr<Etat> etat, Etat::Id id) { co_await etat->allume(std::move(id)); }
asio::awaitable<void> eteins(std::shared_ptr<Etat> etat, Etat::Id id) { co_await etat->eteins(std::move(id)); }
asio::awaitable<void> arreteTout(std::shared_ptr<Etat> etat) {
    co_await etat->arreteTout(std::chrono::seconds(15));
}
asio::awaitable<void> forceSource(std::shared_ptr<Etat> etat, std::optional<SourceCapture> source) {
    co_await etat->forceSource(source);
}
// Serves the transport commands, which share one signature: the member pointer says which
// operation of the state to await.
asio::awaitable<void> commande(std::shared_ptr<Etat> etat, asio::awaitable<void> (Etat::*operation)()) {
    co_await (*etat.*operation)();
}

// "50%" for a level, as the room lines write it.
QString niveau(double valeur) { return texteQt(Texte::pourcentage(valeur)); }

} // namespace

// The executor stays empty in this mode: it is used only by the follower and by items that are
// built when there is a state.
MenuBrut::MenuBrut(std::optional<std::string> probleme, std::function<void()> quitte)
    : MenuBrut(nullptr, std::move(probleme), {}, std::move(quitte)) {}

MenuBrut::MenuBrut(std::shared_ptr<Etat> etat, asio::any_io_executor principal, std::function<void()> quitte)
    : MenuBrut(std::move(etat), std::nullopt, std::move(principal), std::move(quitte)) {}

// Member order matters at destruction: `suivi_`, declared last, goes first, so its callback does
// not outlive the icon it changes, and the icon goes before the menu it was given.
MenuBrut::MenuBrut(std::shared_ptr<Etat> etat, std::optional<std::string> probleme, asio::any_io_executor principal,
                   std::function<void()> quitte)
    : etat_(std::move(etat)), probleme_(std::move(probleme)), principal_(std::move(principal)),
      quitte_(std::move(quitte)), menu_(std::make_unique<QMenu>()), element_(std::make_unique<QSystemTrayIcon>()) {
    element_->setToolTip(QStringLiteral("Auralin"));
    element_->setContextMenu(menu_.get());
    QObject::connect(menu_.get(), &QMenu::aboutToShow, [this] { remplis(); });
    grise(true);
    // Lit while a room is on, without the menu being opened; a room still connecting does not count.
    if (etat_) suivi_ = SuiviContinu(principal_, [this] { grise(ResumePieces::depuis(etat_->pieces()).surCeMac()); });
    // Filled once before the icon appears, so the menu already has its items when the tray first
    // learns of it.
    remplis();
    element_->show();
}

// Defined here because the header only declares QMenu and QSystemTrayIcon, and their unique_ptr
// needs the full types to delete them.
MenuBrut::~MenuBrut() = default;

void MenuBrut::grise(bool oui) {
    grise_ = oui;
    element_->setIcon(icone(oui));
}

void MenuBrut::remplis() {
    // What plays is asked again now; the answer shows the next time the menu opens.
    if (etat_) etat_->actualiseEnEcoute();
    // Clearing deletes the previous actions, so no pointer to an item may be kept from one opening
    // to the next.
    menu_->clear();
    if (etat_)
        remplisEtat();
    else
        remplisSecours();
}

void MenuBrut::remplisSecours() {
    informatif(*menu_, texteQt(Texte::probleme(probleme_.value_or(Texte::pasPrete()))));
    menu_->addSeparator();
    ajouteQuitter(*menu_);
}

// Adds the sections from top to bottom. Several texts are optional: when the state has nothing to
// report, the text is absent and no line is added.
void MenuBrut::remplisEtat() {
    QMenu& menu = *menu_;
    ajouteEnEcoute(menu);
    const auto autorisations = etat_->autorisations();
    if (const auto pilotage = Texte::pilotage(autorisations.pilotage)) informatif(menu, indente(*pilotage));
    if (const auto erreur = etat_->erreurEnEcoute()) informatif(menu, indente(Texte::erreur(*erreur)));
    informatif(menu, texteQt(Texte::capture(etat_->capture())));
    if (const auto reseau = Texte::reseauLocal(autorisations.reseauLocal, etat_->recepteursAirPlay1Seul()))
        informatif(menu, indente(*reseau));
    if (const auto capture = Texte::capture(autorisations.capture)) informatif(menu, indente(*capture));
    menu.addSeparator();

    // One copy serves the summary and the rows below it, so the two cannot disagree.
    const auto pieces = etat_->pieces();
    informatif(menu, texteQt(Texte::pieces(ResumePieces::depuis(pieces))));
    for (const auto& piece : pieces)
        ajoutePiece(menu, piece);
    if (pieces.empty()) informatif(menu, indente(Texte::aucunePieceVue()));
    menu.addSeparator();

    ajouteSources(menu);
    auto& preferences = etat_->preferences();
    // The on states are those of the moment the menu opens; a choice asks for the opposite of the value
    // of the moment it is made.
    QAction* reprise = choix(menu, texteQt(Texte::reprendreDernieresPieces()),
                             [etat = etat_] { etat->regleReprise(!etat->preferences().reprendDernieresPieces()); });
    reprise->setCheckable(true);
    reprise->setChecked(preferences.reprendDernieresPieces());
    QAction* ouvertureAuDemarrage =
        choix(menu, texteQt(Texte::ouvrirAuDemarrage()),
              [etat = etat_] { etat->regleOuvertureAuDemarrage(!etat->preferences().ouvertureAuDemarrage()); });
    ouvertureAuDemarrage->setCheckable(true);
    ouvertureAuDemarrage->setChecked(preferences.ouvertureAuDemarrage());
    const auto ouverture = etat_->ouverture();
    // The other cases need no explanation: the check mark above already tells them.
    if (ouverture.cas() == EtatOuverture::Cas::erreur || ouverture.cas() == EtatOuverture::Cas::aApprouver)
        informatif(menu, indente(Texte::ligneOuverture(ouverture)));
    menu.addSeparator();

    choix(menu, texteQt(Texte::toutArreter()),
            [etat = etat_, principal = principal_] { lance(principal, arreteTout(etat)); });
    ajouteQuitter(menu);
}

// The room's state decides what a click does. An unsupported room gets a greyed line, and one that
// is off or in error is turned on, so choosing a failed room tries it again.
void MenuBrut::ajoutePiece(QMenu& menu, const Piece& piece) {
    const QString titre = indente(Texte::ligne(piece));
    switch (piece.etat.cas()) {
    case EtatPiece::Cas::eteinte:
    case EtatPiece::Cas::erreur:
        // The identifier is copied, not the room: `piece` belongs to a local list that is gone by
        // the time the user clicks.
        choix(menu, titre, [etat = etat_, principal = principal_, id = piece.id] { lance(principal, allume(etat, id)); });
        return;
    case EtatPiece::Cas::nonPriseEnCharge:
        informatif(menu, titre);
        return;
    // A room still connecting is already ticked, so choosing it turns it off instead of starting
    // it a second time.
    case EtatPiece::Cas::connexion:
    case EtatPiece::Cas::allumee: {
        QAction* action = choix(menu, titre,
                                  [etat = etat_, principal = principal_, id = piece.id] { lance(principal, eteins(etat, id)); });
        action->setCheckable(true);
        action->setChecked(true);
        // The volume as plain items: the levels, the room's own checked when it is one of them.
        QMenu* volume = menu.addMenu(indente(Texte::t("Volume") + " · " + Texte::pourcentage(piece.volume.value_or(0))));
        for (const double valeur : niveaux) {
            QAction* choixNiveau = choix(*volume, niveau(valeur), [etat = etat_, id = piece.id, valeur] {
                etat->regleVolume(id, valeur);
            });
            choixNiveau->setCheckable(true);
            // Levels are compared as the text they show, not as doubles, so a volume that prints
            // like 0.25 ticks that entry even if the numbers differ slightly. A volume that prints
            // like none of the levels leaves all of them unticked; a room without a volume counts
            // as 0 and ticks the first.
            choixNiveau->setChecked(Texte::pourcentage(valeur) == Texte::pourcentage(piece.volume.value_or(0)));
        }
        return;
    }
    }
}

void MenuBrut::ajouteSources(QMenu& menu) {
    const ModeSource mode = etat_->modeSource();
    QMenu* sources = menu.addMenu(texteQt(Texte::source(mode)));
    QAction* automatique = choix(*sources, texteQt(Texte::sourceAutomatique()), [etat = etat_, principal = principal_] {
        // No source means automatic: it lifts a forced choice.
        lance(principal, forceSource(etat, std::nullopt));
    });
    automatique->setCheckable(true);
    automatique->setChecked(mode.estAutomatique());
    sources->addSeparator();
    for (const AppSuivie app : toutesLesApps) {
        QAction* action = choix(*sources, texteQt(Texte::nom(app)), [etat = etat_, principal = principal_, app] {
            lance(principal, forceSource(etat, SourceCapture::app(app)));
        });
        action->setCheckable(true);
        action->setChecked(mode == ModeSource::forcee(SourceCapture::app(app)));
    }
    // A forced process is not among the applications listed above. Without this line nothing would
    // be ticked; it is greyed because it only tells the current choice.
    if (const auto forcee = mode.sourceForcee(); forcee && forcee->cas() == SourceCapture::Cas::processus) {
        QAction* processus = informatif(*sources, texteQt(Texte::source(*forcee)));
        processus->setCheckable(true);
        processus->setChecked(true);
    }
}

void MenuBrut::ajouteEnEcoute(QMenu& menu) {
    const auto enEcoute = etat_->enEcoute();
    // A reference into `enEcoute`, which therefore has to stay alive until the end of the
    // function.
    const auto& source = enEcoute.source();
    const bool ailleurs = source && etat_->joueSurUnAutreAppareil(appSuivie(source->app));
    informatif(menu, texteQt(Texte::enEcoute(enEcoute, ailleurs, false)));
    if (!source) return;
    // In the other cases the title stays alone, without commands.
    if (source->pilotage != PilotageEnEcoute::autorise && source->pilotage != PilotageEnEcoute::aDemander) return;
    // The operation is chosen now, together with its label, so a click does what the item says
    // even if playback has changed since. Whatever is not paused gets the pause command.
    const auto lecture = source->lecture == LectureEnEcoute::enPause ? &Etat::reprendLecture : &Etat::pauseLecture;
    choix(menu, indente(source->lecture == LectureEnEcoute::enPause ? Texte::lecture() : Texte::pause()),
          [etat = etat_, principal = principal_, lecture] { lance(principal, commande(etat, lecture)); });
    choix(menu, indente(Texte::suivant()),
          [etat = etat_, principal = principal_] { lance(principal, commande(etat, &Etat::suivant)); });
}

void MenuBrut::ajouteQuitter(QMenu& menu) {
    QAction* quitter = choix(menu, texteQt(Texte::quitter()), [this] {
        // The delayed call holds its own copy of `quitte_` and does not touch this object, which
        // may be gone when it runs.
        QTimer::singleShot(0, [quitte = quitte_] {
            if (quitte) quitte();
        });
    });
    quitter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

} // namespace Auralin
