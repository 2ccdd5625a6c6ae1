// The two readings of a capture's level: only zeros (silence), or real sound.

#include "app/Etat/NiveauCapture.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace Auralin {
namespace {

CompteursCapture compteurs(std::int64_t ecrites, std::int64_t perdues, double niveau,
                           double frequence = 48000) {
    CompteursCapture c;
    c.frequence = frequence;
    c.imagesEcrites = ecrites;
    c.imagesPerdues = perdues;
    c.niveauDBFS = niveau;
    return c;
}

TEST(NiveauCaptureTest, muetteSeulementApresUneSecondeAuSeuilOuDessous) {
    const auto active = EtatCapture::active(1, 48000);
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        EtatCapture capture;
        std::optional<CompteursCapture> compteurs;
        bool muette;
    } cas[] = {
        {active, compteurs(47999, 0, -200), false},   // just started: not yet a second of frames
        {active, compteurs(40000, 8000, -200), true}, // lost frames went through the capture too
        {active, compteurs(48000, 0, -150.0), true},
        {active, compteurs(48000, 0, -149.9), false},
        {active, compteurs(48000, 0, nan), false},
        {active, compteurs(0, 0, -200, 0), false}, // no rate known
        {active, std::nullopt, false},             // no running capture
        {EtatCapture::preparation(), compteurs(96000, 0, -200), false},
    };
    for (const auto& c : cas)
        EXPECT_EQ(captureMuette(c.capture, c.compteurs), c.muette)
            << (c.compteurs ? c.compteurs->niveauDBFS : 0.0) << " dBFS";
}

TEST(NiveauCaptureTest, duSonStrictementAuDessusDuSeuil) {
    EXPECT_FALSE(sonNonNul(compteurs(0, 0, -150.0)));
    EXPECT_TRUE(sonNonNul(compteurs(0, 0, -149.9)));
    EXPECT_FALSE(sonNonNul(compteurs(0, 0, std::numeric_limits<double>::quiet_NaN())));
}

} // namespace
} // namespace Auralin
