#include "app/CaptureApp/SurveillanceProcessus.hpp"

#include "app/CaptureApp/LectureProcessus.hpp"

namespace Auralin {

SurveillanceProcessus::SurveillanceProcessus(asio::any_io_executor executeur, SurChangement surChangement,
                                             std::shared_ptr<AuralinPlateforme::SourceEtatSon> source,
                                             asio::any_io_executor bloquant)
    : surveillance_(
          std::move(executeur),
          [](const std::optional<AuralinPlateforme::EtatSon>& etat) {
              return etat ? processusDepuis(*etat) : std::vector<ProcessusAudio>{};
          },
          std::move(surChangement), std::move(source), std::move(bloquant)) {}

} // namespace Auralin
