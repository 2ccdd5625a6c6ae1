#include "app/Etat/NiveauCapture.hpp"

namespace Auralin {

bool captureMuette(const EtatCapture& capture, const std::optional<CompteursCapture>& compteurs) noexcept {
    if (capture.cas() != EtatCapture::Cas::active || !compteurs) return false;
    const auto& c = *compteurs;
    // The frames that came: the time the recording did not come is no sound of the app's.
    const auto passees = static_cast<double>(c.imagesEcrites + c.imagesPerdues - c.imagesSansEnregistrement);
    return c.frequence > 0 && passees >= c.frequence && c.niveauDBFS <= seuilSilenceDBFS;
}

bool sonNonNul(const CompteursCapture& compteurs) noexcept {
    return compteurs.niveauDBFS > seuilSilenceDBFS;
}

} // namespace Auralin
