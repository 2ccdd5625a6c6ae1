/*
 * Checks that without a usable X display, opening the volume keys yields a refusal with its cause
 * and exact text. Each case sets DISPLAY and WAYLAND_DISPLAY, probes the display, then tries to
 * open; both variables get their former values back before the next case.
 */
#include "plateforme/ClavierX11.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace AuralinPlateforme;

namespace {

// Sets an environment variable for the test's length.
class Variable {
public:
    Variable(const char* nom, const char* valeur) : nom_(nom) {
        // Copied before the change below, since setenv or unsetenv may invalidate the pointer from
        // getenv.
        if (const char* avant = std::getenv(nom)) avant_ = avant;
        if (valeur)
            ::setenv(nom, valeur, 1);
        else
            ::unsetenv(nom);
    }
    ~Variable() {
        if (avant_)
            ::setenv(nom_, avant_->c_str(), 1);
        else
            ::unsetenv(nom_);
    }

private:
    const char* nom_;
    std::optional<std::string> avant_;
};

ClavierX11::Refus refusDe(std::variant<std::unique_ptr<ClavierX11>, ClavierX11::Refus> ouvert) {
    // Tested first because std::get would throw on the other alternative.
    if (!std::holds_alternative<ClavierX11::Refus>(ouvert)) {
        ADD_FAILURE() << "ouvert sans affichage";
        return {};
    }
    return std::get<ClavierX11::Refus>(ouvert);
}

} // namespace

TEST(ClavierX11, SansAffichageX11LesTouchesSontRefuseesAvecLaRaison) {
    struct Cas {
        const char* display;
        const char* wayland;
        std::string detail;
    };
    // nullptr unsets a variable. An unset and an empty DISPLAY both read as "vide";
    // WAYLAND_DISPLAY changes the wording, not the cause.
    const Cas cas[] = {
        {nullptr, "wayland-0", "session Wayland sans affichage X11 (DISPLAY vide)"},
        {"", nullptr, "aucun affichage X11 (DISPLAY vide)"},
        {":65000", nullptr, "affichage X11 « :65000 » injoignable"},
    };
    for (const auto& exemple : cas) {
        Variable display("DISPLAY", exemple.display);
        Variable wayland("WAYLAND_DISPLAY", exemple.wayland);
        EXPECT_FALSE(ClavierX11::affichageJoignable()) << exemple.detail;
        const auto refus = refusDe(ClavierX11::ouvre({}));
        EXPECT_EQ(refus.cause, ClavierX11::Refus::Cause::sansAffichage) << exemple.detail;
        EXPECT_EQ(refus.detail, exemple.detail);
    }
}
