#include "app/Panneau/MenuVue.hpp"

#include "app/Etat/Etat.hpp"
#include "app/Panneau/EnregistrementPanneau.hpp"
#include "app/Panneau/LecturesEtat.hpp"
#include "app/Panneau/VueHote.hpp"

namespace Auralin {

MenuVue::MenuVue(asio::any_io_executor principal, std::shared_ptr<Etat> etat, ModelePanneau& modele,
                 QQmlEngine& moteur, QQuickWindow& fenetre)
    : principal_(std::move(principal)), etat_(std::move(etat)), contenu_(modele) {
    suivi_ = SuiviContinu(principal_, [this] { contenu_.regle(lecturesMenu(*etat_)); });
    hote_ = std::make_unique<VueHote>(moteur, vue("MenuVue"),
                                      QVariantMap{{QStringLiteral("contenu"), QVariant::fromValue(&contenu_)}},
                                      fenetre);
    connect(hote_.get(), &VueHote::tailleIdealeChange, this, &MenuVue::tailleIdealeChange);
}

MenuVue::~MenuVue() = default;

QSize MenuVue::tailleIdeale() const { return hote_->tailleIdeale(); }

QQuickItem* MenuVue::racine() const { return hote_->racine(); }

} // namespace Auralin
