#pragma once
// The one object through which the program shows the panel: the tray icon, the floating panel that drops from
// it, the options menu over the panel, the titled windows (first launch, acknowledgements, updates not
// available, and the update engine's own window) and the volume indicator. It decides when each opens and
// closes and where the panel goes; the windows' contents are the panel's QML views. Made once, on the Qt
// thread, after the state runs; lives as long as the program.
//
// Where the panel goes: under the tray icon when the tray tells where the icon is (XEmbed trays), else at the
// pointer where it was when the icon was activated (StatusNotifierItem hosts give no geometry). Under Wayland
// a window cannot place itself: the compositor places the panel, so the program prefers X11 (Xwayland) when
// a display is there.
//
// What closes it: the panel takes the keyboard when it opens and closes when the program loses it to a
// window of another program (a click elsewhere, under a window manager); a click in another of our windows
// closes it too, and a click in the panel while the options menu is open only closes the menu. Escape closes
// the menu first, then the panel. No popup grab: a grab would eat the first click in the other program.
//
// The panel's window and its options menu are made at their first opening and kept: a later opening only
// shows them again, drawn from a scene that is already there.

#include "app/Panneau/EcranMiseAJour.hpp"
#include "app/Panneau/RechercheMisesAJour.hpp"
#include "app/Panneau/SujetPremierLancement.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/SuiviContinu.hpp"

#include <asio/any_io_executor.hpp>

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class QQmlEngine;
class QSystemTrayIcon;
class QWindow;

namespace Auralin {

class ControleurIndicateur;
class Etat;
class FenetreFlottante;
class FenetreSimple;
class MenuVue;
class ModelePanneau;
class PanneauVue;

class ControleurPanneau : public QObject {
    Q_OBJECT

public:
    // Why the panel was last closed; the texts are those of the log.
    enum class Fermeture { icone, clicAilleurs, clicFenetre, echap, geste };

    using Journal = std::function<void(const std::string&)>;

    // `principal` is the main executor (the Qt thread's); `journal` writes one line of the application log;
    // `rechercheMisesAJour` starts an update check from the options menu; `quitte` quits the program.
    ControleurPanneau(Etat& etat, asio::any_io_executor principal, Journal journal,
                      std::function<RechercheMisesAJour()> rechercheMisesAJour, std::function<void()> quitte);
    ~ControleurPanneau() override;
    ControleurPanneau(const ControleurPanneau&) = delete;
    ControleurPanneau& operator=(const ControleurPanneau&) = delete;

    // The panel is on screen.
    bool ouvert() const;

    // Opens the panel where the last activation of the icon was, or at the top right of the screen when
    // the icon was never activated (a second launch of the program asks for it this way). Nothing when open.
    void ouvre();

    void ferme(Fermeture raison);

    // The tray icon was activated: closes an open panel, opens a closed one. `pointeur` is where the pointer
    // was; the icon's own geometry wins when the tray gives one.
    void bascule(QPoint pointeur);

    // An update waits for the user (the options menu shows a dot), or was looked at.
    void noteMiseAJourEnAttente(bool enAttente);

    // Shows the first-launch window for `sujet`; `demande` when the user asked for it from the panel (the
    // panel then closes). A subject the user closed while still missing does not open by itself again.
    void montre(const SujetPremierLancement& sujet, bool demande);
    void montreMentions();
    void montreMisesAJourIndisponibles();
    // Shows the update engine's window with `ecran`, in front; the same window follows the update's course.
    // `reponse` hears its buttons; closing the window answers the second one.
    void montreMiseAJour(const EcranMiseAJour& ecran, std::function<void(ReponseMiseAJour)> reponse);

    std::optional<Fermeture> derniereFermeture() const noexcept { return derniereFermeture_; }

    // The start-up report of what the program carries: drawings, languages, licence texts, icons.
    static std::string ressources();
    // The report's line for what was found: `langues` are the languages whose text table loads ("aucune"
    // when none does).
    static std::string rapportRessources(std::int64_t dessins, std::vector<std::string_view> langues,
                                         std::int64_t licencesLues, std::int64_t licences, bool icones);

    // For tests and screenshots. The panel's window and its menu are made at their first opening and kept.
    QSystemTrayIcon& icone() noexcept { return *icone_; }
    FenetreFlottante* panneau() const noexcept { return panneau_.get(); }
    FenetreFlottante* menu() const noexcept { return menu_.get(); }
    ModelePanneau& modele() noexcept;
    FenetreSimple* premierLancement() const noexcept { return premierLancement_.get(); }
    FenetreSimple* mentions() const noexcept { return mentions_.get(); }
    FenetreSimple* misesAJour() const noexcept { return misesAJour_.get(); }
    FenetreSimple* miseAJour() const noexcept { return miseAJour_.get(); }
    ControleurIndicateur& indicateur() noexcept { return *indicateur_; }
    std::optional<bool> iconeAttenuee() const noexcept { return iconeAttenuee_; }
    // How many times the tray icon was drawn.
    int iconesDessinees() const noexcept { return iconesDessinees_; }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private Q_SLOTS:
    // The first-launch window's button.
    void actionPremierLancement();
    // The update window's main button.
    void boutonMiseAJourPrincipal();

private:
    struct Interne;

    void creePanneau();
    void place();
    void suisMenu();
    void ouvreMenu();
    void placeMenu();
    void suisPieces();
    // Draws the tray icon, dimmed or not, in the desktop's appearance.
    void dessineIcone();
    void suisAutorisations();
    std::unique_ptr<FenetreSimple> creeFenetreTitree(const char* vueQml, const char* repere, QSize taille,
                                                     const QVariantMap& proprietes);
    void presenteFenetreTitree(FenetreSimple& fenetre);
    void premierLancementFerme();
    void surveilleClics(bool active);
    bool clicLocal(QWindow* fenetre);
    void activationChange(QWindow* fenetre);

    Etat& etat_;
    asio::any_io_executor principal_;
    Journal journal_;
    std::function<RechercheMisesAJour()> rechercheMisesAJour_;
    std::function<void()> quitte_;

    std::unique_ptr<Interne> interne_;
    std::unique_ptr<QSystemTrayIcon> icone_;
    std::unique_ptr<FenetreFlottante> panneau_;
    std::unique_ptr<FenetreFlottante> menu_;
    // Before the windows they are drawn in: they go first.
    std::unique_ptr<PanneauVue> panneauVue_;
    std::unique_ptr<MenuVue> menuVue_;
    QSize tailleMenu_{284, 0};
    std::unique_ptr<FenetreSimple> premierLancement_;
    std::unique_ptr<FenetreSimple> mentions_;
    std::unique_ptr<FenetreSimple> misesAJour_;
    std::unique_ptr<FenetreSimple> miseAJour_;
    std::function<void(ReponseMiseAJour)> reponseMiseAJour_;
    // Counts the screens shown, so that a button whose answer brought no new screen closes the window.
    int ecransMiseAJour_ = 0;
    std::unique_ptr<ControleurIndicateur> indicateur_;
    std::optional<QPoint> pointeur_;
    std::optional<Fermeture> derniereFermeture_;
    Instant instantFermeture_{};
    bool surveille_ = false;
    std::optional<SujetPremierLancement> sujetMontre_;
    std::unordered_set<SujetPremierLancement> sujetsFermes_;
    std::optional<bool> iconeAttenuee_;
    int iconesDessinees_ = 0;
    SuiviContinu suiviPieces_;
    SuiviContinu suiviAutorisations_;
};

std::string_view texte(ControleurPanneau::Fermeture raison) noexcept;

} // namespace Auralin
