#include "app/shell/OuvertureJournalSDK.hpp"

#include "airplay/Commun/Journal.hpp"

namespace Auralin {

void ouvreJournalSDK(std::optional<JournalSDK>& sdk, const Journal& journal, std::filesystem::path fichier) {
    const auto refus = journal.refus();
    if (refus) AuralinAirPlay::Journal::erreur("application", *refus);
    sdk.emplace(std::move(fichier));
    // Not redirected, standard error is still the terminal, which has heard it, and hears why its library
    // records stay there.
    if (refus && sdk->redirige()) AuralinAirPlay::Journal::erreur("application", *refus);
    if (const auto refusSDK = sdk->refus()) AuralinAirPlay::Journal::erreur("application", *refusSDK);
}

} // namespace Auralin
