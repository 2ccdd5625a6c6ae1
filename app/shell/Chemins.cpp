/*
 * Computes the log paths in function-local statics, each built from `dossier()`. A later change of
 * XDG_CACHE_HOME has no effect, and the references returned stay valid until static destruction.
 */
#include "app/shell/Chemins.hpp"

#include "plateforme/DossierXdg.hpp"

namespace Auralin::Chemins {

const std::filesystem::path& dossier() {
    static const std::filesystem::path chemin = AuralinPlateforme::dossierXdg("XDG_CACHE_HOME", ".cache") / "auralin";
    return chemin;
}

const std::filesystem::path& journal() {
    static const std::filesystem::path chemin = dossier() / "auralin.log";
    return chemin;
}

const std::filesystem::path& journalSDK() {
    static const std::filesystem::path chemin = dossier() / "sdk.log";
    return chemin;
}

} // namespace Auralin::Chemins
