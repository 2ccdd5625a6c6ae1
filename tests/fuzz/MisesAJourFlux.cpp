// The update feed, which comes from the network: any bytes either give an envelope and a description or are
// refused with ErreurMiseAJour, never a crash; what is accepted holds the promised values.

#include "app/shell/ErreurMiseAJour.hpp"
#include "app/shell/FluxMiseAJour.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::span<const std::uint8_t> octets(donnees, taille);
    try {
        const auto enveloppe = Auralin::lisEnveloppe(octets);
        if (enveloppe.signature.size() != 64) std::abort();
    } catch (const Auralin::ErreurMiseAJour&) {
    }
    // The description is read here without a signature, so that the fuzzer reaches every check of it.
    try {
        const auto flux = Auralin::lisContenuFlux(std::string_view(reinterpret_cast<const char*>(donnees), taille));
        if (flux.signature.size() != 64 || flux.taille == 0 || flux.taille > Auralin::tailleMaxArtefact) std::abort();
        if (Auralin::estPlusRecente(flux.version, flux.version)) std::abort();
    } catch (const Auralin::ErreurMiseAJour&) {
    }
    return 0;
}
