#include "app/Etat/TextesSources.hpp"

#include "app/Etat/Texte.hpp"

namespace Auralin::Texte {

std::string nom(AppSuivie app) {
    switch (app) {
    case AppSuivie::spotify:
        return t("Spotify");
    case AppSuivie::musique:
        return t("Music");
    case AppSuivie::podcasts:
        break;
    }
    return t("Podcasts");
}

std::string source(const SourceCapture& source) {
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
