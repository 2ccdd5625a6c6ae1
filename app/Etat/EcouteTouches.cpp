#include "app/Etat/EcouteTouches.hpp"

#include "app/Etat/DrapeauxTouches.hpp"
#include "app/Etat/FenetreDesactivations.hpp"
#include "app/Etat/TraitementTouche.hpp"

#include "fondation/VoieRetour.hpp"

#include <mutex>

namespace Auralin {

// What the key thread reaches: the source's calls hold it, so it outlives the listener while they run. A call
// posted to the main executor looks again when it runs: once the listener is stopped, nothing of it reaches
// the state, which may have made a new listener meanwhile.
struct EcouteTouches::Partage {
    Partage(const asio::any_io_executor& executeur, Rappels rappels)
        : principal(executeur), rappels(std::move(rappels)) {}

    VoieRetour principal;
    Rappels rappels;
    DrapeauxTouches drapeaux;
    // The two locks are never held together, nor on the path of a key event.
    std::mutex verrouFenetre;
    FenetreDesactivations fenetre;
    std::mutex verrouArret;
    bool arretee = false;

    bool estArretee() {
        std::lock_guard verrou(verrouArret);
        return arretee;
    }
};

std::variant<std::unique_ptr<EcouteTouches>, RefusTouches>
EcouteTouches::demarre(asio::any_io_executor principal, const FabriqueSourceTouches& fabrique,
                       Rappels rappels) {
    auto partage = std::make_shared<Partage>(principal, std::move(rappels));
    partage->drapeaux.bat(HorlogeContinue::now());

    SourceTouches::Rappels source;
    source.surEvenement = [partage](const EvenementTouche& evenement) {
        const auto verdict = traite(evenement, partage->drapeaux, HorlogeContinue::now());
        if (!verdict.appui) return;
        partage->principal.poste([partage, appui = *verdict.appui] {
            if (!partage->estArretee()) partage->rappels.surAppui(appui);
        });
    };
    source.doitRetenir = [partage] {
        return partage->drapeaux.retient.load(std::memory_order_relaxed) &&
               partage->drapeaux.battementFrais(HorlogeContinue::now());
    };
    source.surDesactivation = [partage] {
        bool abandon = false;
        {
            std::lock_guard verrou(partage->verrouFenetre);
            abandon = partage->fenetre.note(HorlogeContinue::now());
        }
        if (partage->estArretee()) return false;
        partage->principal.poste([partage, abandon] {
            if (!partage->estArretee()) partage->rappels.surReactivation(abandon);
        });
        return !abandon;
    };
    source.surAbandon = [partage](const RefusTouches& refus) {
        if (partage->estArretee()) return;
        partage->principal.poste([partage, refus] {
            if (!partage->estArretee()) partage->rappels.surAbandon(refus);
        });
    };

    auto ouverte = fabrique(std::move(source));
    if (auto* refus = std::get_if<RefusTouches>(&ouverte)) return std::move(*refus);
    return std::unique_ptr<EcouteTouches>(
        new EcouteTouches(std::move(partage), std::get<std::unique_ptr<SourceTouches>>(std::move(ouverte))));
}

EcouteTouches::EcouteTouches(std::shared_ptr<Partage> partage, std::unique_ptr<SourceTouches> source)
    : partage_(std::move(partage)), source_(std::move(source)) {}

EcouteTouches::~EcouteTouches() {
    arrete();
}

void EcouteTouches::arrete() {
    partage_->drapeaux.retient.store(false, std::memory_order_relaxed);
    {
        std::lock_guard verrou(partage_->verrouArret);
        if (partage_->arretee) return;
        partage_->arretee = true;
    }
    source_->arrete();
}

void EcouteTouches::retiens(bool retient) noexcept {
    partage_->drapeaux.retient.store(retient, std::memory_order_relaxed);
}

void EcouteTouches::bat(Instant instant) noexcept {
    partage_->drapeaux.bat(instant);
}

} // namespace Auralin
