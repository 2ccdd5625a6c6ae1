#pragma once
// What the top of the panel shows: a followed app with its track, a source without a track, or nothing
// playing. The decision is made from a few readings of the application state (`LecturesEnTete`), so that it
// is the same wherever it is asked for: the panel's header and the controller that asks for permission to
// command an app before showing it.

#include "app/EnEcoute/EtatEnEcoute.hpp"
#include "app/EnEcoute/PochetteEnEcoute.hpp"
#include "app/Etat/AppSuivie.hpp"
#include "app/Etat/ModeSource.hpp"
#include "app/Etat/SourceCapture.hpp"

#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace Auralin {

class Etat;

// The readings of the state the header depends on.
struct LecturesEnTete {
    std::optional<SourceCapture> source;
    ModeSource modeSource = ModeSource::automatique();
    EtatEnEcoute enEcoute = EtatEnEcoute::rienNeJoue();
    // The followed app of the now-playing source, none when nothing plays.
    std::optional<AppSuivie> appEnEcoute;
    // The captured source really plays.
    bool lectureEnCours = false;
    // Whether an app is playing on another device; asked only about the app playing.
    std::function<bool(AppSuivie)> joueSurUnAutreAppareil = [](AppSuivie) { return false; };
};

class EnTete {
public:
    struct Morceau {
        AppSuivie app;
        std::string titre;
        std::optional<std::string> artiste;
        // Present only with image bytes.
        std::optional<PochetteEnEcoute> pochette;
        bool joue = false;
        bool ailleurs = false;
        // The transport buttons are offered.
        bool commandes = false;
        friend bool operator==(const Morceau&, const Morceau&) = default;
    };
    struct SourceSeule {
        std::optional<AppSuivie> app = std::nullopt;
        std::string titre;
        std::string sousTitre;
        friend bool operator==(const SourceSeule&, const SourceSeule&) = default;
    };
    struct RienNeJoue {
        friend bool operator==(const RienNeJoue&, const RienNeJoue&) = default;
    };

    static EnTete rienNeJoue();
    static EnTete morceau(Morceau morceau);
    static EnTete sourceSeule(SourceSeule source);

    // The header for these readings; texts are looked up in the interface language.
    static EnTete de(const LecturesEnTete& lectures);
    // The header for the state now, its readings observed.
    static EnTete de(const Etat& etat);

    const Morceau* enMorceau() const noexcept { return std::get_if<Morceau>(&valeur_); }
    const SourceSeule* enSourceSeule() const noexcept { return std::get_if<SourceSeule>(&valeur_); }
    bool estRienNeJoue() const noexcept { return std::holds_alternative<RienNeJoue>(valeur_); }

    friend bool operator==(const EnTete&, const EnTete&) = default;

private:
    // Out of line: gcc 12 sees an uninitialised optional in the variant's move once it is inlined.
    explicit EnTete(std::variant<Morceau, SourceSeule, RienNeJoue> valeur);

    std::variant<Morceau, SourceSeule, RienNeJoue> valeur_;
};

} // namespace Auralin
