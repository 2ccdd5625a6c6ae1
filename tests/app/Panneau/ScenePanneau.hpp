#pragma once
// A panel or an options menu shown offscreen over a preview state, as the program shows them: the state on
// the Qt main executor, the views in floating windows at their ideal size. The followed apps' desktop
// entries are looked up in a folder of the test's own (none installed until the test writes one), and
// opening an app is recorded instead of started.

#include "app/Etat/Etat.hpp"
#include "app/Panneau/ContextePrincipalQt.hpp"
#include "app/Panneau/FenetreFlottante.hpp"
#include "app/Panneau/MenuVue.hpp"
#include "app/Panneau/ModelePanneau.hpp"
#include "app/Panneau/PanneauVue.hpp"
#include "tests/app/Panneau/MoteurEssai.hpp"

#include <QQuickItem>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <vector>

namespace AuralinTests {

class ScenePanneau {
public:
    ScenePanneau();
    ~ScenePanneau();

    // Shows the panel (and builds the menu) over `etat`.
    void montre(std::shared_ptr<Auralin::Etat> etat);
    // Installs a followed app: writes a desktop entry for it.
    void installe(Auralin::AppSuivie app);

    // Lets the view follow the state's changes and lays the window out again at its new ideal size.
    void actualise();
    // The item of that accessibility name, in the panel or the menu; null when there is none.
    QQuickItem* element(const QString& nom) const;
    // Whether the item and every parent up to the view's root are visible.
    static bool visible(const QQuickItem* item);
    // Its position in its window.
    static QPointF position(const QQuickItem* item);
    QString texte(const QString& nom) const;
    void clique(const QString& nom);
    // Saves both windows' pictures under `nom`.
    void capture(const QString& nom);

    MoteurEssai essai;
    Auralin::ContextePrincipalQt principal;
    QTemporaryDir donnees;
    std::vector<std::filesystem::path> lancees;
    Auralin::ModelePanneau modele;
    int fermetures = 0;
    Auralin::FenetreFlottante fenetrePanneau;
    Auralin::FenetreFlottante fenetreMenu;
    std::shared_ptr<Auralin::Etat> etat;
    std::unique_ptr<Auralin::PanneauVue> panneau;
    std::unique_ptr<Auralin::MenuVue> menu;
};

} // namespace AuralinTests
