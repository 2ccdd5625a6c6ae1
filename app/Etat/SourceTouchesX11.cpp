/*
 * Adapts an X11 keyboard to the `SourceTouches` interface. `ouvreSourceTouchesX11` wraps the
 * caller's callbacks so that key events and refusals reach them in the application's own types,
 * then opens the keyboard with these wrappers. It returns either a source that owns the keyboard
 * or the translated refusal.
 */
#include "app/Etat/SourceTouchesX11.hpp"

#include "plateforme/ClavierX11.hpp"

namespace Auralin {

namespace {

using AuralinPlateforme::ClavierX11;

ToucheVolume toucheVolume(ClavierX11::Touche touche) {
    switch (touche) {
    case ClavierX11::Touche::hausseVolume:
        return ToucheVolume::plus;
    case ClavierX11::Touche::baisseVolume:
        return ToucheVolume::moins;
    case ClavierX11::Touche::coupeSon:
        return ToucheVolume::muet;
    }
    // Reached only by a value outside the three cases above.
    return ToucheVolume::plus;
}

RefusTouches refus(const ClavierX11::Refus& refus) {
    switch (refus.cause) {
    case ClavierX11::Refus::Cause::sansAffichage:
        return {RefusTouches::Cause::sessionSansX11, refus.detail};
    case ClavierX11::Refus::Cause::touchesTenues:
        return {RefusTouches::Cause::touchesTenues, refus.detail};
    case ClavierX11::Refus::Cause::connexionPerdue:
        return {RefusTouches::Cause::connexionPerdue, refus.detail};
    }
    // An unlisted cause is reported as a lost connection and keeps its detail.
    return {RefusTouches::Cause::connexionPerdue, refus.detail};
}

class SourceX11 final : public SourceTouches {
public:
    explicit SourceX11(std::unique_ptr<ClavierX11> clavier) : clavier_(std::move(clavier)) {}
    void arrete() override { clavier_->arrete(); }

private:
    std::unique_ptr<ClavierX11> clavier_;
};

} // namespace

std::variant<std::unique_ptr<SourceTouches>, RefusTouches>
ouvreSourceTouchesX11(SourceTouches::Rappels rappels) {
    ClavierX11::Rappels clavier;
    // The callback is moved into the closure because `rappels` ends with this function, while
    // events keep coming after it returns.
    clavier.surEvenement = [surEvenement =
                                std::move(rappels.surEvenement)](const ClavierX11::Evenement& evenement) {
        surEvenement({toucheVolume(evenement.touche),
                      evenement.relachee ? EvenementTouche::Sens::relachee : EvenementTouche::Sens::enfoncee,
                      evenement.repetition, evenement.maj, evenement.alt});
    };
    // These two need no translation and are handed over as they are.
    clavier.doitRetenir = std::move(rappels.doitRetenir);
    clavier.surChangementClavier = std::move(rappels.surDesactivation);
    clavier.surAbandon = [surAbandon = std::move(rappels.surAbandon)](const ClavierX11::Refus& abandon) {
        surAbandon(refus(abandon));
    };
    auto ouvert = ClavierX11::ouvre(std::move(clavier));
    // The refusal is tested first: `std::get` below would throw if the variant held one. The
    // keyboard is then moved out, since a `unique_ptr` cannot be copied.
    if (const auto* echec = std::get_if<ClavierX11::Refus>(&ouvert)) return refus(*echec);
    return std::make_unique<SourceX11>(std::get<std::unique_ptr<ClavierX11>>(std::move(ouvert)));
}

bool touchesX11Disponibles() {
    return ClavierX11::affichageJoignable();
}

} // namespace Auralin
