/*
 * Runs the tray icon, the panel with its menu, and the titled windows for the first launch, the
 * acknowledgements and updates. Clicks on the icon reach bascule(), which opens or closes the
 * panel; gestures made in the panel come back through functions placed in the model. The windows
 * are made on first use, then hidden and shown again. The menu window follows the model's flag, so
 * code that wants it closed sets the flag. ferme() is the common way out of the panel and notes
 * why and when, which the next click on the icon reads.
 */
#include "app/Panneau/ControleurPanneau.hpp"

#include "app/Etat/CatalogueTextes.hpp"
#include "app/Etat/Etat.hpp"
#include "app/Etat/Texte.hpp"
#include "app/Panneau/ControleurIndicateur.hpp"
#include "app/Panneau/EnregistrementPanneau.hpp"
#include "app/Panneau/FenetreFlottante.hpp"
#include "app/Panneau/FenetreSimple.hpp"
#include "app/Panneau/Icone.hpp"
#include "app/Panneau/ImagesApps.hpp"
#include "app/Panneau/ImagesAuralin.hpp"
#include "app/Panneau/Mentions.hpp"
#include "app/Panneau/MenuVue.hpp"
#include "app/Panneau/ModelePanneau.hpp"
#include "app/Panneau/Palette.hpp"
#include "app/Panneau/PanneauVue.hpp"
#include "app/Panneau/PlacementPanneau.hpp"
#include "app/Panneau/RectangleQt.hpp"
#include "app/Panneau/TexteAffiche.hpp"
#include "app/Panneau/TextesPanneau.hpp"
#include "app/Panneau/TextesPremierLancement.hpp"
#include "app/Panneau/TramesIcones.hpp"
#include "app/Panneau/VueHote.hpp"
#include "fondation/Nombres.hpp"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>
#include <chrono>
#include <vector>

namespace Auralin {

namespace {

// Under a window manager, a click on a tray takes the keyboard from the panel before the icon is activated:
// the activation that follows so closely is the click that closed the panel, not a new opening.
constexpr Duree delaiClicSurIcone = std::chrono::milliseconds(400);

QString qtexte(const std::string& texte) { return QString::fromStdString(texte); }

QString version() { return qtexte(Texte::version().value_or(std::string())); }

// Takes the first child of the window's content as its view, so nothing may be put in a titled
// window ahead of the view. The callers use the result without a null test.
QQuickItem* vueDe(QQuickWindow& fenetre) { return fenetre.contentItem()->childItems().value(0); }

} // namespace

// The order matters at destruction, which runs from the last field to the first: the model and the
// engine go before the images and the palette that preparePanneau() was given along with the
// engine.
struct ControleurPanneau::Interne {
    Palette palette;
    ImagesApps apps;
    QQmlEngine moteur;
    ModelePanneau modele;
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
    // Comes before any view is loaded, since all the windows here take their views from this
    // engine.
    preparePanneau(interne_->moteur, interne_->palette, interne_->apps);
    ModelePanneau& modele = interne_->modele;
    modele.quitte = quitte_;
    modele.fermePanneau = [this] { ferme(Fermeture::geste); };
    modele.montrePremierLancement = [this](SujetPremierLancement sujet) { montre(sujet, true); };
    modele.montreMentions = [this] { montreMentions(); };
    // The panel closes before the search is asked for. The window that says updates are
    // unavailable opens just for that one answer; an empty function gives no window.
    modele.rechercheMisesAJour = [this] {
        ferme(Fermeture::geste);
        if (rechercheMisesAJour_ && rechercheMisesAJour_() == RechercheMisesAJour::indisponible)
            montreMisesAJourIndisponibles();
    };
    connect(&modele, &ModelePanneau::menuOuvertChange, this, &ControleurPanneau::suisMenu);
    icone_->setToolTip(QStringLiteral("Auralin"));
    // Each press on the icon opens or closes the panel. An XEmbed tray's icon reports a press that comes
    // within the double-click interval of the one before as a double click alone, without its trigger: a
    // quick second click would leave the panel open.
    connect(icone_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason raison) {
        if (raison == QSystemTrayIcon::Trigger || raison == QSystemTrayIcon::DoubleClick) bascule(QCursor::pos());
    });
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &ControleurPanneau::activationChange);
    suiviPieces_ = SuiviContinu(principal_, [this] { suisPieces(); });
    // The icon's strokes take the ink of the desktop's appearance.
    connect(&interne_->palette, &Palette::sombreChange, this, &ControleurPanneau::dessineIcone);
    icone_->show();
    suiviAutorisations_ = SuiviContinu(principal_, [this] { suisAutorisations(); });
    // It borrows the engine and the palette of interne_, which must therefore outlive it, and its
    // closures read etat_ and the panel through this.
    indicateur_ = std::make_unique<ControleurIndicateur>(
        principal_, [this] { return etat_.dernierReglageTouches(); }, [this] { return ouvert(); }, journal_,
        interne_->moteur, interne_->palette);
}

ControleurPanneau::~ControleurPanneau() {
    // The windows hide as they go, after the fields their signals would reach: nothing of theirs comes back.
    surveilleClics(false);
    // Hiding a window can move the focus, which would otherwise call activationChange() on a
    // controller that is half gone.
    QObject::disconnect(qGuiApp, nullptr, this, nullptr);
    interne_->modele.disconnect(this);
    // Otherwise the window going out of sight would run premierLancementFerme(), which can give up
    // the Accessibility request in the state.
    if (premierLancement_) premierLancement_->disconnect(this);
    if (miseAJour_) miseAJour_->disconnect(this);
}

ModelePanneau& ControleurPanneau::modele() noexcept { return interne_->modele; }

// Also false before the first opening, when there is no window yet.
bool ControleurPanneau::ouvert() const { return panneau_ && panneau_->isVisible(); }

void ControleurPanneau::bascule(QPoint pointeur) {
    if (ouvert()) {
        ferme(Fermeture::icone);
        return;
    }
    // The focus loss closed the panel at 0 s and the activation comes at 0.15 s: under 0.4 s, it
    // is the same click and opens nothing. The reason then becomes icone, so that another click at
    // 0.3 s does open the panel.
    if (derniereFermeture_ == Fermeture::clicAilleurs && HorlogeContinue::now() - instantFermeture_ < delaiClicSurIcone) {
        derniereFermeture_ = Fermeture::icone;
        return;
    }
    // Kept for place(), which falls back on it when the tray gives no geometry for the icon, also
    // on later moves while the panel is open.
    pointeur_ = pointeur;
    ouvre();
}

void ControleurPanneau::ouvre() {
    if (ouvert()) return;
    // The indicator goes first, so that the two windows do not show together.
    indicateur_->masque();
    // What the panel shows of now playing is read afresh, the answer arriving while it is open.
    etat_.actualiseEnEcoute();
    if (!panneau_) creePanneau();
    // Placed before it is presented, so that it does not appear elsewhere and then jump.
    place();
    panneau_->presente();
    surveilleClics(true);
}

void ControleurPanneau::creePanneau() {
    panneau_ = std::make_unique<FenetreFlottante>();
    panneau_->setObjectName(QStringLiteral("panneau"));
    panneau_->arrondis(28);
    // Escape peels one layer at a time: with the menu open it closes the menu and leaves the
    // panel, and the next press closes the panel.
    panneau_->surEchap = [this] {
        if (interne_->modele.menuOuvert())
            interne_->modele.regleMenuOuvert(false);
        else
            ferme(Fermeture::echap);
    };
    panneauVue_ = std::make_unique<PanneauVue>(principal_, etat_.shared_from_this(), interne_->modele,
                                               interne_->moteur, *panneau_);
    // The order counts: place() reads the new width and height of the panel, and placeMenu() then
    // reads the panel's new geometry.
    connect(panneauVue_.get(), &PanneauVue::tailleIdealeChange, this, [this](QSize taille) {
        panneau_->resize(taille);
        place();
        placeMenu();
    });
}

void ControleurPanneau::place() {
    std::optional<Rectangle> repere;
    // The anchor is the icon when the tray tells where it is, else the pointer of the last click
    // as a rectangle without size, else nothing. With an empty geometry and a click at (1800, 20),
    // the anchor is (1800, 20, 0, 0).
    const QRect geometrie = icone_->geometry();
    if (geometrie.isValid() && !geometrie.isEmpty())
        repere = rectangle(geometrie);
    else if (pointeur_)
        repere = Rectangle{double(pointeur_->x()), double(pointeur_->y()), 0, 0};
    QScreen* ecran = repere ? QGuiApplication::screenAt(QPoint(int(repere->x), int(repere->y))) : nullptr;
    // Covers both a missing anchor and one that lies on no screen.
    if (!ecran) ecran = QGuiApplication::primaryScreen();
    std::optional<Rectangle> zone;
    if (ecran) zone = rectangle(ecran->availableGeometry());
    const auto cadre = PlacementPanneau::panneau(panneau_->width(), panneau_->height(), repere, zone);
    // Without a computed frame the panel keeps the geometry it has.
    if (!cadre) return;
    panneau_->setGeometry(int(cadre->x), int(cadre->y), int(cadre->largeur), int(cadre->hauteur));
}

void ControleurPanneau::placeMenu() {
    // Also called when the panel changes size, at which time the menu may not have been made yet.
    if (!menu_ || !panneau_) return;
    std::optional<Rectangle> zone;
    // The panel's own screen bounds the menu, so the two stay together on a desktop with several
    // screens.
    if (QScreen* ecran = panneau_->screen()) zone = rectangle(ecran->availableGeometry());
    const auto cadre =
        PlacementPanneau::menu(rectangle(panneau_->geometry()), tailleMenu_.width(), tailleMenu_.height(), zone);
    if (!cadre) return;
    menu_->setGeometry(int(cadre->x), int(cadre->y), int(cadre->largeur), int(cadre->hauteur));
}

// The model's flag decides and the window follows it. Escape, a click elsewhere and ferme() all
// just lower the flag and count on this method to hide the window.
void ControleurPanneau::suisMenu() {
    if (interne_->modele.menuOuvert())
        ouvreMenu();
    else if (menu_)
        menu_->hide();
}

void ControleurPanneau::ouvreMenu() {
    // The menu never opens without the panel.
    if (!ouvert()) {
        // The flag goes back down, else the model would go on reporting an open menu with no
        // window for it.
        interne_->modele.regleMenuOuvert(false);
        return;
    }
    if (!menu_) {
        menu_ = std::make_unique<FenetreFlottante>();
        // It never takes the keyboard: Escape goes on reaching the panel.
        menu_->reglePrendLeClavier(false);
        menu_->arrondis(14);
        menuVue_ = std::make_unique<MenuVue>(principal_, etat_.shared_from_this(), interne_->modele,
                                             interne_->moteur, *menu_);
        // Read once by hand, since the signal connected below tells about later changes only;
        // placeMenu() needs a size for the first showing.
        tailleMenu_ = menuVue_->tailleIdeale();
        connect(menuVue_.get(), &MenuVue::tailleIdealeChange, this, [this](QSize taille) {
            tailleMenu_ = taille;
            menu_->resize(taille);
            placeMenu();
        });
        menu_->resize(tailleMenu_);
    }
    placeMenu();
    // Tied to the panel before it shows, so that the window manager keeps the menu above it.
    menu_->setTransientParent(panneau_.get());
    menu_->presente();
}

// Can be called with the panel closed or not yet made: the reason and the time are replaced all
// the same, and the other steps then change nothing.
void ControleurPanneau::ferme(Fermeture raison) {
    derniereFermeture_ = raison;
    instantFermeture_ = HorlogeContinue::now();
    // Lowered before the panel hides, so that the menu does not outlast it on the screen.
    interne_->modele.regleMenuOuvert(false);
    if (panneau_) panneau_->hide();
    surveilleClics(false);
}

void ControleurPanneau::surveilleClics(bool active) {
    // surveille_ mirrors whether the filter is installed, so repeated calls, such as ferme() on a
    // closed panel, change nothing.
    if (active == surveille_) return;
    surveille_ = active;
    if (active)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool ControleurPanneau::eventFilter(QObject* objet, QEvent* evenement) {
    // A filter on the application sees one press several times, for the window and again for the
    // items in it. Keeping to window objects handles it once and makes the cast below valid.
    if (evenement->type() == QEvent::MouseButtonPress && objet->isWindowType())
        return clicLocal(static_cast<QWindow*>(objet));
    return false;
}

bool ControleurPanneau::clicLocal(QWindow* fenetre) {
    // Returning true swallows the press, so a button of the panel under the pointer does not act.
    // A press in another window of the app lowers the flag as well, then goes on to the tests
    // below.
    if (interne_->modele.menuOuvert() && fenetre != menu_.get()) {
        interne_->modele.regleMenuOuvert(false);
        // A click in the panel only closes the menu.
        if (fenetre == panneau_.get()) return true;
    }
    if (fenetre == panneau_.get() || fenetre == menu_.get()) return false;
    // The tray icon's own window is no panel window: its activation decides.
    if (!qobject_cast<QQuickWindow*>(fenetre)) return false;
    // The press still reaches the window it was meant for, since the filter returns false.
    ferme(Fermeture::clicFenetre);
    return false;
}

void ControleurPanneau::activationChange(QWindow* fenetre) {
    // The keyboard went to a window of another program.
    if (ouvert() && !fenetre) ferme(Fermeture::clicAilleurs);
}

// The log line is written for real changes only: noting the same value twice does nothing.
void ControleurPanneau::noteMiseAJourEnAttente(bool enAttente) {
    if (interne_->modele.miseAJourEnAttente() == enAttente) return;
    interne_->modele.regleMiseAJourEnAttente(enAttente);
    journal_(std::string("mises à jour : pastille ") + (enAttente ? "posée" : "retirée"));
}

void ControleurPanneau::suisPieces() {
    // The sound plays on this computer while no room is on: the icon is dimmed then.
    const bool attenuee = etat_.resume().surCeMac();
    // The optional is empty at first and so differs from both true and false: the first run draws
    // the icon whatever the state.
    if (iconeAttenuee_ == attenuee) return;
    iconeAttenuee_ = attenuee;
    dessineIcone();
}

void ControleurPanneau::dessineIcone() {
    // A change of appearance may come before the rooms were first read. There is nothing to draw
    // yet, and suisPieces() will draw with the appearance of that moment.
    if (!iconeAttenuee_) return;
    icone_->setIcon(
        QIcon(QPixmap::fromImage(ImagesAuralin::iconeBarre(*iconeAttenuee_, interne_->palette.sombre()))));
    ++iconesDessinees_;
}

void ControleurPanneau::suisAutorisations() {
    // A pending Accessibility request goes before the network subject. Running again while its
    // window shows is harmless: montre() returns at once for a subject already on screen.
    if (etat_.accessibilite() == AutorisationAccessibilite::enAttente) {
        montre(SujetPremierLancement::accessibilite(), true);
        return;
    }
    if (!sujetMontre_) return;
    // Lacking means that the wait for the network has ended without a first room seen. Before the
    // end of that wait nothing is concluded, and a network window that is showing closes.
    const bool aucuneEnceinte = etat_.attenteReseauFinie() && !etat_.premierePieceVue();
    if (sujetMontre_->cas() == SujetPremierLancement::Cas::reseauLocal && aucuneEnceinte) return;
    if (!premierLancement_ || !premierLancement_->isVisible()) return;
    // Logged before the close, because closing runs premierLancementFerme(), which empties
    // sujetMontre_.
    journal_("premier lancement : fenêtre fermée seule (" + libelle(*sujetMontre_) + " : ne manque plus)");
    premierLancement_->close();
}

// The size given is a starting one: the window is then fixed to the ideal size of its view. The
// view takes the focus within the window so that keys reach it.
std::unique_ptr<FenetreSimple> ControleurPanneau::creeFenetreTitree(const char* vueQml, const char* repere,
                                                                    QSize taille, const QVariantMap& proprietes) {
    auto fenetre = std::make_unique<FenetreSimple>(taille);
    fenetre->setObjectName(QString::fromLatin1(repere));
    auto* hote = new VueHote(interne_->moteur, vue(vueQml), proprietes, *fenetre);
    fenetre->fixeTaille(hote->tailleIdeale());
    hote->racine()->forceActiveFocus();
    return fenetre;
}

void ControleurPanneau::presenteFenetreTitree(FenetreSimple& fenetre) {
    // Centred when it comes into sight; a window already showing stays where the user moved it.
    // With an area of 1920 by 1050 at (0, 30), the centre is (959, 554) and a window of 400 by 347
    // goes to (759, 381).
    if (!fenetre.isVisible()) {
        if (QScreen* ecran = QGuiApplication::primaryScreen()) {
            const QRect zone = ecran->availableGeometry();
            fenetre.setPosition(zone.center() - QPoint(fenetre.width() / 2, fenetre.height() / 2));
        }
    }
    fenetre.show();
    // Showing does nothing for a window already visible behind others; these two bring it forward.
    fenetre.raise();
    fenetre.requestActivate();
}

// demande tells a window that was asked for from one that comes unasked. Asked for, it shows even
// when the user closed that subject before, and it closes the panel; unasked, it respects
// sujetsFermes_ and leaves the panel alone.
void ControleurPanneau::montre(const SujetPremierLancement& sujet, bool demande) {
    if (!demande && sujetsFermes_.contains(sujet)) return;
    if (sujetMontre_ == sujet && premierLancement_ && premierLancement_->isVisible()) return;
    const auto textes = textesPremierLancement(sujet, textesAffiches(etat_.recepteursAirPlay1Seul()));
    // Nothing asks the user for the capture here: that subject never needs a window.
    if (!textes) return;
    const QVariantMap proprietes{{"titre", qtexte(textes->titre)},
                                 {"phrase", qtexte(textes->phrase)},
                                 {"bouton", qtexte(textes->bouton)},
                                 {"note", qtexte(textes->note)}};
    if (!premierLancement_) {
        premierLancement_ = creeFenetreTitree("PremierLancementVue", "panneau.premierLancement", QSize(400, 347),
                                              proprietes);
        // Closed by its close button, Escape, its own button or the controller: it goes out of sight.
        connect(premierLancement_.get(), &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible) premierLancementFerme();
        });
        // The signal is declared in QML and unknown to the C++ compiler, hence the connection by
        // name. A name that does not match shows up at run time, not at build time.
        connect(vueDe(*premierLancement_), SIGNAL(action()), this, SLOT(actionPremierLancement()));
    } else {
        QQuickItem* racine = vueDe(*premierLancement_);
        // The window is reused: its texts are replaced by property name, so the keys above must
        // match the names in the view.
        for (auto it = proprietes.begin(); it != proprietes.end(); ++it)
            racine->setProperty(it.key().toLatin1().constData(), it.value());
        // Rounded up so that the last line is not cut: 346.2 gives 347.
        premierLancement_->fixeTaille(QSize(premierLancement_->width(), int(std::ceil(racine->implicitHeight()))));
    }
    // Set before the window shows, since premierLancementFerme() needs to know which subject a
    // close is about.
    sujetMontre_ = sujet;
    if (demande) ferme(Fermeture::geste);
    presenteFenetreTitree(*premierLancement_);
    journal_(std::string("premier lancement : fenêtre ouverte ") + (demande ? "depuis le panneau" : "seule") + " (" +
             libelle(sujet) + ")");
}

void ControleurPanneau::actionPremierLancement() {
    // The keys are asked of the display now, which ends their wait, granted or refused with its reason;
    // nothing grants the network here. Either way the window has said what it had to, and goes.
    if (sujetMontre_ && sujetMontre_->cas() == SujetPremierLancement::Cas::accessibilite)
        etat_.demandeAutorisationAccessibilite();
    // The close leads to premierLancementFerme(), which does the rest; the window itself is kept
    // for the next subject.
    if (premierLancement_) premierLancement_->close();
}

void ControleurPanneau::premierLancementFerme() {
    if (!sujetMontre_) return;
    // Copied, then emptied before the state is called: whatever those calls set off finds no
    // subject on show, and a second close signal does nothing.
    const SujetPremierLancement sujet = *sujetMontre_;
    sujetMontre_.reset();
    switch (sujet.cas()) {
    case SujetPremierLancement::Cas::accessibilite:
        journal_("premier lancement : fenêtre fermée (touches de volume, autorisation Accessibilité attendue)");
        etat_.abandonneDemandeAccessibilite();
        break;
    case SujetPremierLancement::Cas::reseauLocal:
        // Remembered just when speakers are still missing. When the window closed by itself
        // because a room was seen, the subject stays free to come back unasked.
        if (etat_.attenteReseauFinie() && !etat_.premierePieceVue()) sujetsFermes_.insert(sujet);
        break;
    case SujetPremierLancement::Cas::ecoute: break;
    }
}

void ControleurPanneau::montreMentions() {
    const Mentions& mentions = Mentions::chargees();
    if (!mentions_) {
        QVariantList bibliotheques;
        // The list is built with the window on its first opening and kept. A library whose license
        // text is missing gets a sentence in its place, and manquant tells the view which case it
        // is.
        for (const auto& bibliotheque : mentions.bibliotheques) {
            bibliotheques.append(QVariantMap{
                {"nom", qtexte(bibliotheque.nom)},
                {"ligne", qtexte(bibliotheque.auteur + " · " + Texte::t(Mentions::nomLicence(bibliotheque.licence)))},
                {"repris", qtexte(Texte::repris(bibliotheque.reprise, bibliotheque.nom))},
                {"texte", qtexte(bibliotheque.texte.value_or(
                              Texte::t("This license text is missing from this copy of Auralin.")))},
                {"manquant", !bibliotheque.texte.has_value()}});
        }
        mentions_ = creeFenetreTitree("MentionsVue", "panneau.mentions", QSize(600, 347),
                                      {{"titre", qtexte(Texte::t("Acknowledgements"))},
                                       {"version", version()},
                                       {"fermer", qtexte(Texte::t("Close"))},
                                       {"defile", true},
                                       {"entieres", false},
                                       {"bibliotheques", bibliotheques}});
        // The button closes the window directly, without a method here; closing hides it, and the
        // next opening shows the same one.
        connect(vueDe(*mentions_), SIGNAL(ferme()), mentions_.get(), SLOT(close()));
    }
    ferme(Fermeture::geste);
    presenteFenetreTitree(*mentions_);
    journal_("mentions légales : fenêtre ouverte (licences " + texteEntier(mentions.licencesLues()) + "/" +
             texteEntier(static_cast<std::int64_t>(mentions.bibliotheques.size())) + " lues)");
}

void ControleurPanneau::montreMisesAJourIndisponibles() {
    if (!misesAJour_) {
        misesAJour_ = creeFenetreTitree("MisesAJourVue", "panneau.misesAJour", QSize(400, 347),
                                        {{"message", qtexte(Texte::t("Updates aren’t available yet."))},
                                         {"version", version()},
                                         {"ok", qtexte(Texte::t("OK"))}});
        // Nothing to answer here: the button just puts the window out of sight until the next
        // search.
        connect(vueDe(*misesAJour_), SIGNAL(ferme()), misesAJour_.get(), SLOT(close()));
    }
    ferme(Fermeture::geste);
    presenteFenetreTitree(*misesAJour_);
    journal_("mises à jour : fenêtre « pas encore disponibles » ouverte");
}

namespace {

const char* libelle(EcranMiseAJour::Etape etape) {
    // Without a default, the compiler can point out a step added to the enumeration and forgotten
    // here.
    switch (etape) {
    case EcranMiseAJour::Etape::trouvee: return "nouvelle version";
    case EcranMiseAJour::Etape::installation: return "installation";
    case EcranMiseAJour::Etape::installee: return "installée";
    case EcranMiseAJour::Etape::deposee: return "laissée dans un dossier";
    case EcranMiseAJour::Etape::aJour: return "à jour";
    case EcranMiseAJour::Etape::echec: return "échec";
    }
    return "";
}

} // namespace

void ControleurPanneau::montreMiseAJour(const EcranMiseAJour& ecran, std::function<void(ReponseMiseAJour)> reponse) {
    const QVariantMap proprietes{{"titre", qtexte(ecran.titre)},
                                 {"message", qtexte(ecran.message)},
                                 {"notes", qtexte(ecran.notes)},
                                 {"titreNotes", qtexte(Texte::t("What’s new"))},
                                 {"detail", qtexte(ecran.detail)},
                                 {"principal", qtexte(ecran.principal)},
                                 {"secondaire", qtexte(ecran.secondaire)},
                                 {"occupe", ecran.occupe}};
    // Replaced before the window is touched: from here on a button or a close answers the new
    // screen. The function of the screen before is dropped without being called.
    reponseMiseAJour_ = std::move(reponse);
    // Counts the screens shown; boutonMiseAJourPrincipal() compares it to see whether an answer
    // brought another one.
    ++ecransMiseAJour_;
    if (!miseAJour_) {
        miseAJour_ = creeFenetreTitree("MiseAJourVue", "panneau.miseAJour", QSize(400, 347), proprietes);
        // Out of sight by its close button, Escape or a button: the second answer ("Later" where it means
        // something; the course ignores it elsewhere).
        connect(miseAJour_.get(), &QWindow::visibleChanged, this, [this](bool visible) {
            // A copy: the answer may show a new screen, which replaces the function being run.
            if (auto reponse = reponseMiseAJour_; !visible && reponse) reponse(ReponseMiseAJour::secondaire);
        });
        QQuickItem* racine = vueDe(*miseAJour_);
        connect(racine, SIGNAL(principale()), this, SLOT(boutonMiseAJourPrincipal()));
        // The second button merely closes the window: the visibility handler above gives the
        // answer, so button, close button and Escape share one path and answer once.
        connect(racine, SIGNAL(secondaireChoisie()), miseAJour_.get(), SLOT(close()));
        // Each step has its own texts, notes and buttons: the window takes the height of what it shows.
        if (auto* hote = miseAJour_->findChild<VueHote*>())
            connect(hote, &VueHote::tailleIdealeChange, miseAJour_.get(),
                    [fenetre = miseAJour_.get()](QSize taille) { fenetre->fixeTaille(taille); });
    } else {
        QQuickItem* racine = vueDe(*miseAJour_);
        // The next step takes over the same window, whose height then follows the host's ideal
        // size through the connection made above.
        for (auto it = proprietes.begin(); it != proprietes.end(); ++it)
            racine->setProperty(it.key().toLatin1().constData(), it.value());
    }
    // With the panel already closed, the reason and time of its last closing stay as they were for
    // bascule().
    if (ouvert()) ferme(Fermeture::geste);
    presenteFenetreTitree(*miseAJour_);
    journal_(std::string("mises à jour : fenêtre « ") + libelle(ecran.etape) + " » ouverte");
}

void ControleurPanneau::boutonMiseAJourPrincipal() {
    // If 3 screens were shown before and the answer shows one more, the count is 4 and the window
    // stays for it. If it is still 3, the window closes, and the answer function then receives
    // secondaire too, after principale.
    const int avant = ecransMiseAJour_;
    if (auto reponse = reponseMiseAJour_) reponse(ReponseMiseAJour::principale);
    // An answer that brought no new screen ends the window's business.
    if (ecransMiseAJour_ == avant && miseAJour_) miseAJour_->close();
}

std::string ControleurPanneau::ressources() {
    // Counts what really loads instead of what is listed: an icon must rasterise to an image that
    // is not null, and a language must have a catalogue with entries.
    int trouves = 0;
    for (const Icone icone : toutesLesIcones)
        if (!TramesIcones::rasterise(QStringLiteral(":/Auralin/Panneau/icones/") + QLatin1String(nom(icone).data(),
                                     qsizetype(nom(icone).size())) + QStringLiteral(".svg")).isNull())
            ++trouves;
    std::vector<std::string_view> langues;
    for (const Langue langue : toutesLesLangues)
        if (!catalogueTextes(langue).empty()) langues.push_back(valeurBrute(langue));
    const Mentions& mentions = Mentions::chargees();
    const bool icones = !ImagesAuralin::barre().isNull() && QFile::exists(QStringLiteral(":/Auralin/Panneau/images/auralin.svg")) &&
                        QFile::exists(QStringLiteral(":/Auralin/Panneau/images/auralin-sombre.svg"));
    return rapportRessources(trouves, std::move(langues), mentions.licencesLues(),
                             std::int64_t(mentions.bibliotheques.size()), icones);
}

// Takes plain figures and reads no resource itself, apart from the number of icons expected, so
// the text can be built from any set of counts.
std::string ControleurPanneau::rapportRessources(std::int64_t dessins, std::vector<std::string_view> langues,
                                                 std::int64_t licencesLues, std::int64_t licences, bool icones) {
    // Sorted so that the report does not depend on the order received: fr then de reads "de, fr".
    // An empty list reads "aucune".
    std::sort(langues.begin(), langues.end());
    std::string listeLangues;
    for (const auto langue : langues)
        listeLangues += (listeLangues.empty() ? "" : ", ") + std::string(langue);
    return "dessins " + texteEntier(dessins) + "/" + texteEntier(std::int64_t(toutesLesIcones.size())) +
           ", langues " + (langues.empty() ? std::string("aucune") : listeLangues) + ", licences " +
           texteEntier(licencesLues) + "/" + texteEntier(licences) + ", icône de l'app " +
           (icones ? "présente" : "ABSENTE");
}

} // namespace Auralin
