#pragma once
// What the panel's windows share: whether the options menu is open, whether the room tiles show their
// statistics, whether an update waits; and the actions the panel's controller gives them (quit, close the
// panel, show a permission's explanation, the acknowledgements, an update check). A flag set to the value it
// holds notifies nobody. One per run, on the main thread.
//
// Opening a followed app launches its installed desktop entry, as the desktop's own launcher would: the
// entry's file is handed to `gio launch`, never a command line made from text.

#include "app/EnEcoute/TableIdentites.hpp"
#include "app/Etat/AppSuivie.hpp"
#include "app/Panneau/SujetPremierLancement.hpp"

#include <QObject>

#include <filesystem>
#include <functional>

namespace Auralin {

class ModelePanneau : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool menuOuvert READ menuOuvert WRITE regleMenuOuvert NOTIFY menuOuvertChange)
    Q_PROPERTY(bool statistiquesMontrees READ statistiquesMontrees WRITE regleStatistiquesMontrees NOTIFY
                   statistiquesMontreesChange)
    Q_PROPERTY(bool miseAJourEnAttente READ miseAJourEnAttente WRITE regleMiseAJourEnAttente NOTIFY
                   miseAJourEnAttenteChange)

public:
    // Starts a desktop entry; false when it could not be started.
    using Lanceur = std::function<bool(const std::filesystem::path& entree)>;

    explicit ModelePanneau(QObject* parent = nullptr);
    // With another way to start an app, and the table the apps' entries are looked up in.
    ModelePanneau(Lanceur lanceur, TableIdentites table, QObject* parent = nullptr);

    bool menuOuvert() const { return menuOuvert_; }
    bool statistiquesMontrees() const { return statistiquesMontrees_; }
    bool miseAJourEnAttente() const { return miseAJourEnAttente_; }
    void regleMenuOuvert(bool ouvert);
    void regleStatistiquesMontrees(bool montrees);
    void regleMiseAJourEnAttente(bool enAttente);

    // Filled by the panel's controller; each does nothing until then.
    std::function<void()> quitte = [] {};
    std::function<void()> fermePanneau = [] {};
    std::function<void(SujetPremierLancement)> montrePremierLancement = [](SujetPremierLancement) {};
    std::function<void()> montreMentions = [] {};
    std::function<void()> rechercheMisesAJour = [] {};

    // Launches the app's installed desktop entry, then closes the panel; an app that is not installed (or
    // that could not be started) leaves the panel as it is.
    void ouvre(AppSuivie app);
    // Opens the desktop's sound settings, where the user sees whether an app's sound reaches the sound server,
    // then closes the panel; without sound settings installed nothing happens.
    void ouvreReglagesSon();
    // Whether the app has an installed desktop entry, asked again at each call.
    bool installee(AppSuivie app) const;

    // The views' ways to the same actions.
    Q_INVOKABLE void basculeMenu() { regleMenuOuvert(!menuOuvert_); }
    Q_INVOKABLE void ouvreApp(const QString& valeurBrute);
    Q_INVOKABLE void montreReseauLocal() { montrePremierLancement(SujetPremierLancement::reseauLocal()); }
    Q_INVOKABLE void ferme() { fermePanneau(); }

Q_SIGNALS:
    void menuOuvertChange();
    void statistiquesMontreesChange();
    void miseAJourEnAttenteChange();

private:
    Lanceur lanceur_;
    TableIdentites table_;
    bool menuOuvert_ = false;
    bool statistiquesMontrees_ = false;
    bool miseAJourEnAttente_ = false;
};

} // namespace Auralin
