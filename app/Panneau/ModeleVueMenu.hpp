#pragma once
// The options menu's view model: its rows as MenuVue.qml draws them, made from the state's readings each time
// they change. A click on a row runs its action with what the menu shows at that moment, then closes the
// menu. The settings and the source choice leave through `ActionsMenu`, filled by whoever holds the state;
// the commands are the panel model's.

#include "app/Etat/SourceCapture.hpp"
#include "app/Panneau/ElementsMenu.hpp"

#include <QObject>
#include <QVariantList>

#include <functional>
#include <optional>

namespace Auralin {

class ModelePanneau;

struct ActionsMenu {
    // None: the automatic choice.
    std::function<void(std::optional<SourceCapture>)> forceSource = [](auto) {};
    std::function<void(bool)> regleOuverture = [](bool) {};
    std::function<void(bool)> regleReprise = [](bool) {};
    std::function<void(bool)> regleTouches = [](bool) {};
};

class ModeleVueMenu : public QObject {
    Q_OBJECT
    // One map per element: genre ("titre", "ligne", "separateur"), titre, cochee, note ("" for none),
    // pastille, repere.
    Q_PROPERTY(QVariantList elements READ elements NOTIFY elementsChange)
    Q_PROPERTY(QString miseAJour READ miseAJour NOTIFY elementsChange)

public:
    // `modele` outlives the view model. The statistics and update flags are the model's, followed here.
    explicit ModeleVueMenu(ModelePanneau& modele, QObject* parent = nullptr);

    ActionsMenu actions;

    // The state's part of the readings; the model's flags are read here.
    void regle(const LecturesMenu& lectures);

    const QVariantList& elements() const { return elements_; }
    const QString& miseAJour() const { return miseAJour_; }

    Q_INVOKABLE void clique(const QString& repere);

Q_SIGNALS:
    void elementsChange();

private:
    void refais();
    void agis(const QString& repere);

    ModelePanneau& modele_;
    LecturesMenu lectures_;
    QVariantList elements_;
    QString miseAJour_;
};

} // namespace Auralin
