/*
 * Decides who gets each event of a volume key, the application or the system. `appuisRetenus`
 * holds one bit for each key whose press was taken: a first press sets or clears it, a repeat
 * reads it and the release clears it. A key's repeats and release thus stay on the side of its
 * press even if `retient` or the heartbeat changes in between.
 */
#include "app/Etat/TraitementTouche.hpp"

namespace Auralin {

VerdictTouche traite(const EvenementTouche& evenement, DrapeauxTouches& drapeaux,
                     Instant maintenant) noexcept {
    constexpr auto relache = std::memory_order_relaxed;
    const auto bit = bitTouche(evenement.touche);
    // Clearing the bit drops what an earlier press may have left, so that this press's release
    // goes to the system too.
    const auto laisse = [&] {
        drapeaux.appuisRetenus.fetch_and(~bit);
        return VerdictTouche{};
    };
    const auto appui = [&](bool repetition) {
        return AppuiTouche{evenement.touche, evenement.maj && evenement.alt, repetition};
    };

    // `fetch_and` returns the mask from before the clearing, so one atomic step both reads whether
    // the press was taken and forgets it. For mute, a mask of 0x81 gives true and leaves 0x01.
    if (evenement.sens == EvenementTouche::Sens::relachee)
        return VerdictTouche{(drapeaux.appuisRetenus.fetch_and(~bit) & bit) != 0, std::nullopt};

    const bool prend = drapeaux.retient.load(relache) && drapeaux.battementFrais(maintenant);
    if (evenement.repetition) {
        if ((drapeaux.appuisRetenus.load() & bit) == 0) return VerdictTouche{};
        return VerdictTouche{true, prend ? std::optional(appui(true)) : std::nullopt};
    }
    if (!drapeaux.retient.load(relache)) return laisse();
    if (evenement.alt && !evenement.maj) return laisse();
    if (!prend) return laisse();
    drapeaux.appuisRetenus.fetch_or(bit);
    return VerdictTouche{true, appui(false)};
}

} // namespace Auralin
