/*
 * Pairs a continuous reading of the state with the hosted QML view, and passes the view's size
 * signal on. The derived class calls `montre` first and `ferme` last.
 */
#include "app/Panneau/VueSurEtat.hpp"

#include "app/Etat/Etat.hpp"
#include "app/Panneau/EnregistrementPanneau.hpp"
#include "app/Panneau/VueHote.hpp"

namespace Auralin {

VueSurEtat::VueSurEtat(asio::any_io_executor principal, std::shared_ptr<Etat> etat)
    : principal_(std::move(principal)), etat_(std::move(etat)) {}

VueSurEtat::~VueSurEtat() = default;

void VueSurEtat::montre(std::function<void()> lecture, QQmlEngine& moteur, const char* nom,
                        const QVariantMap& proprietes, QQuickWindow& fenetre) {
    // The reading is set up before the view is created, so it precedes the view's first bindings.
    suivi_ = SuiviContinu(principal_, std::move(lecture));
    hote_ = std::make_unique<VueHote>(moteur, vue(nom), proprietes, fenetre);
    connect(hote_.get(), &VueHote::tailleIdealeChange, this, &VueSurEtat::tailleIdealeChange);
}

void VueSurEtat::ferme() {
    suivi_ = SuiviContinu();
    hote_.reset();
}

// Needs a hosted view: `hote_` is null before `montre` and after `ferme`, and so for `racine`.
QSize VueSurEtat::tailleIdeale() const { return hote_->tailleIdeale(); }

QQuickItem* VueSurEtat::racine() const { return hote_->racine(); }

} // namespace Auralin
