/*
 * Names the source of the captured sound, from the bare app to the labelled line, each step
 * building on the one before.
 */
#include "app/Etat/TextesSources.hpp"

#include "app/Etat/Texte.hpp"
#include "app/Etat/TextesEnEcoute.hpp"

namespace Auralin::Texte {

std::string nom(AppSuivie app) {
    return nom(appEnEcoute(app));
}

std::string source(const SourceCapture& source) {
    // Without a followed app the source must hold a process id, dereferenced just below.
    if (const auto app = source.appSuivie()) return nom(*app);
    return t("process %lld", {static_cast<std::int64_t>(*source.pid())});
}

std::string mode(const ModeSource& mode) {
    return mode.estAutomatique() ? t("automatic") : source(*mode.sourceForcee());
}

std::string source(const ModeSource& mode) {
    return t("Source: %@", {Texte::mode(mode)});
}

} // namespace Auralin::Texte
