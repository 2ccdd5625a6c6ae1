#include "app/Panneau/PanneauVue.hpp"

#include "app/Etat/Etat.hpp"
#include "app/Panneau/EnregistrementPanneau.hpp"
#include "app/Panneau/LecturesEtat.hpp"
#include "app/Panneau/ModelePanneau.hpp"
#include "app/Panneau/VueHote.hpp"

#include "fondation/Tache.hpp"

namespace Auralin {

PanneauVue::PanneauVue(asio::any_io_executor principal, std::shared_ptr<Etat> etat, ModelePanneau& modele,
                       QQmlEngine& moteur, QQuickWindow& fenetre)
    : principal_(std::move(principal)), etat_(std::move(etat)), contenu_(modele, imagesApps(moteur)) {
    // Each press starts its own task: a second tap while the first still runs is a new request.
    contenu_.actions.allume = [this](const Etat::Id& id) {
        lance(principal_, [etat = etat_, id] { return etat->allume(id); });
    };
    contenu_.actions.eteins = [this](const Etat::Id& id) {
        lance(principal_, [etat = etat_, id] { return etat->eteins(id); });
    };
    suivi_ = SuiviContinu(principal_, [this] { contenu_.regle(lecturesPanneau(*etat_)); });
    hote_ = std::make_unique<VueHote>(moteur, vue("PanneauVue"),
                                      QVariantMap{{QStringLiteral("contenu"), QVariant::fromValue(&contenu_)},
                                                  {QStringLiteral("modele"), QVariant::fromValue(&modele)}},
                                      fenetre);
    connect(hote_.get(), &VueHote::tailleIdealeChange, this, &PanneauVue::tailleIdealeChange);
}

PanneauVue::~PanneauVue() = default;

QSize PanneauVue::tailleIdeale() const { return hote_->tailleIdeale(); }

QQuickItem* PanneauVue::racine() const { return hote_->racine(); }

} // namespace Auralin
