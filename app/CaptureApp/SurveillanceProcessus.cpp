/*
 * Joins a `ListeProcessus` to a `SurveillanceEtatSon`: each state goes through `tire`, and the
 * resulting list is what the watch compares and hands over. When a kept process ends, the list has
 * the watch draw again from the last state, so the owner hears of it without a change on the
 * server.
 */
#include "app/CaptureApp/SurveillanceProcessus.hpp"

#include "app/CaptureApp/ListeProcessus.hpp"

#include "fondation/VoieRetour.hpp"

namespace Auralin {

namespace {

// Settled here because the list needs a real executor before the watch applies its own default;
// both then use the same one.
asio::any_io_executor bloquantOuTravailleur(asio::any_io_executor bloquant) {
    return bloquant ? bloquant : AuralinPlateforme::travailleurPulse();
}

// The list writes from the platform's thread; the owner reads its log on its own executor.
ListeProcessus::Journal versExecuteur(const asio::any_io_executor& executeur,
                                      SurveillanceProcessus::Journal journal) {
    // Left empty so that the list puts its silent journal in place.
    if (!journal) return {};
    return [versProprietaire = VoieRetour(executeur), journal = std::move(journal)](const std::string& ligne) {
        versProprietaire.poste([journal, ligne] { journal(ligne); });
    };
}

} // namespace

// `executeur` and `bloquant` are copied, not moved, because each serves several arguments whose
// order of evaluation is not fixed.
SurveillanceProcessus::SurveillanceProcessus(asio::any_io_executor executeur, SurChangement surChangement,
                                             std::shared_ptr<AuralinPlateforme::SourceEtatSon> source,
                                             asio::any_io_executor bloquant, Journal journal)
    : SurveillanceProcessus(executeur, std::move(surChangement), std::move(source),
                            ListeProcessus::nouvelle(bloquantOuTravailleur(bloquant),
                                                     versExecuteur(executeur, std::move(journal))),
                            bloquantOuTravailleur(bloquant)) {}

SurveillanceProcessus::SurveillanceProcessus(asio::any_io_executor executeur, SurChangement surChangement,
                                             std::shared_ptr<AuralinPlateforme::SourceEtatSon> source,
                                             std::shared_ptr<ListeProcessus> liste, asio::any_io_executor bloquant)
    : surveillance_(
          std::move(executeur),
          [liste](const std::optional<AuralinPlateforme::EtatSon>& etat) { return liste->tire(etat); },
          std::move(surChangement), std::move(source), std::move(bloquant)) {
    // The watch holds the list through its drawing function; `retireur` holds the watch's state
    // only weakly, so there is no ownership cycle.
    liste->quandUnProcessusFinit(surveillance_.retireur());
}

} // namespace Auralin
