/*
 * Words a finished step for the log and decides whether an opening stops before its next step,
 * from the arguments alone.
 */
#include "airplay/Rtsp/EtapesRTSP.hpp"

#include <cstdint>

namespace AuralinAirPlay {

namespace {

// Milliseconds rounded to the nearest, halves away from zero.
std::int64_t millisecondesArrondies(Auralin::Duree duree) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(duree).count();
    // Integer division truncates toward zero, so half a millisecond is added first: 1,499,999 ns
    // gives 1 and 1,500,000 gives 2. A negative duration is negated around the same sum, so
    // -1,500,000 gives -2.
    return ns >= 0 ? (ns + 500'000) / 1'000'000 : -((-ns + 500'000) / 1'000'000);
}

} // namespace

std::string ligneEtape(std::string_view qui, std::string_view nom, std::optional<int> statut,
                       const std::optional<ErreurAirPlay>& erreur, Auralin::Duree duree,
                       const std::optional<std::string>& complement) {
    std::string ligne = std::string(qui) + " : " + std::string(nom);
    // A status wins over an error when both are given.
    if (statut)
        ligne += " → " + std::to_string(*statut);
    else if (erreur)
        ligne += " → sans réponse (" + erreur->description() + ")";
    else
        ligne += " : fait";
    ligne += " en " + std::to_string(millisecondesArrondies(duree)) + " ms";
    if (complement && !complement->empty()) ligne += ", " + *complement;
    return ligne;
}

std::optional<ArretOuverture> arretOuverture(const std::optional<ErreurAirPlay>& perte, bool abandonDemande) {
    // The loss comes first, so its cause is reported even if an abandon was also asked for.
    if (perte) return ArretOuverture{"session perdue pendant l'ouverture", *perte};
    if (abandonDemande) return ArretOuverture{"abandon", ErreurAirPlay::annulee()};
    return std::nullopt;
}

} // namespace AuralinAirPlay
