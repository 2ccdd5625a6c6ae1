#include "app/CaptureApp/SurveillanceProcessus.hpp"

#include "app/CaptureApp/ListeProcessus.hpp"

namespace Auralin {

namespace {

asio::any_io_executor bloquantOuTravailleur(asio::any_io_executor bloquant) {
    return bloquant ? bloquant : AuralinPlateforme::travailleurPulse();
}

} // namespace

SurveillanceProcessus::SurveillanceProcessus(asio::any_io_executor executeur, SurChangement surChangement,
                                             std::shared_ptr<AuralinPlateforme::SourceEtatSon> source,
                                             asio::any_io_executor bloquant)
    : SurveillanceProcessus(std::move(executeur), std::move(surChangement), std::move(source),
                            ListeProcessus::nouvelle(bloquantOuTravailleur(bloquant)), bloquantOuTravailleur(bloquant)) {}

SurveillanceProcessus::SurveillanceProcessus(asio::any_io_executor executeur, SurChangement surChangement,
                                             std::shared_ptr<AuralinPlateforme::SourceEtatSon> source,
                                             std::shared_ptr<ListeProcessus> liste, asio::any_io_executor bloquant)
    : surveillance_(
          std::move(executeur),
          [liste](const std::optional<AuralinPlateforme::EtatSon>& etat) { return liste->tire(etat); },
          std::move(surChangement), std::move(source), std::move(bloquant)) {
    liste->quandUnProcessusFinit(surveillance_.retireur());
}

} // namespace Auralin
