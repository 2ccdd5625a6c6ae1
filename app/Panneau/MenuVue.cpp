#include "app/Panneau/MenuVue.hpp"

#include "app/Etat/Etat.hpp"
#include "app/Panneau/LecturesEtat.hpp"

namespace Auralin {

MenuVue::MenuVue(asio::any_io_executor principal, std::shared_ptr<Etat> etat, ModelePanneau& modele,
                 QQmlEngine& moteur, QQuickWindow& fenetre)
    : VueSurEtat(std::move(principal), std::move(etat)), contenu_(modele) {
    montre([this] { contenu_.regle(lecturesMenu(*etat_)); }, moteur, "MenuVue",
           {{QStringLiteral("contenu"), QVariant::fromValue(&contenu_)}}, fenetre);
}

MenuVue::~MenuVue() { ferme(); }

} // namespace Auralin
