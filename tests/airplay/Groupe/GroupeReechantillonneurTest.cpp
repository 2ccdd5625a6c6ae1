#include "tests/airplay/Groupe/TonReechantillonne.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace AuralinTests;

namespace {

struct TonAuPlusHaut {
    const char* nom;
    double frequence;
    double ton;
    double ecart;
    // A second channel beside the tone's, with 1 kHz on it.
    bool stereo;
    // The least SINAD against the ideal, in dB, on the tone's channel.
    double sinadMin;
};

void PrintTo(const TonAuPlusHaut& ton, std::ostream* flux) {
    *flux << ton.nom;
}

class GroupeReechantillonneurTon : public ::testing::TestWithParam<TonAuPlusHaut> {};

// A tone near the top of the band read up to 0.1 % faster or slower, as the pump follows its input. Its image
// lies just above half the rate (24.1 kHz for 20 kHz at 44.1 kHz), where a filter whose step from pass to
// stop is too wide lets it through beside the tone: a sinc over 32 frames left 40 dB at 19 kHz. The output is
// compared with the tone itself at the points read, over 16,384 frames (a whole turn of the point between two
// frames at 100 ppm, 16 at 0.1 %); the second channel's 1 kHz stays apart from it. Measured: 124 dB at
// 44.1 kHz, 120 dB for 20 kHz at 48 kHz, 137 dB at 1 kHz.
TEST_P(GroupeReechantillonneurTon, SortCommeLeTonIdeal) {
    const auto& l = GetParam();
    const auto ton = reechantillonneTon(
        l.frequence, l.stereo ? std::vector{l.ton, 1000.0} : std::vector{l.ton}, l.ecart, 16384);
    EXPECT_GE(ton.sinad(0), l.sinadMin);
    if (l.stereo) {
        EXPECT_GE(ton.sinad(1), 134);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tons, GroupeReechantillonneurTon,
    ::testing::Values(TonAuPlusHaut{"Ton19kHzA44kHzPlusRapide1000ppm", 44100, 19000, 1e-3, true, 122},
                      TonAuPlusHaut{"Ton19kHzA44kHzPlusLent1000ppm", 44100, 19000, -1e-3, true, 122},
                      TonAuPlusHaut{"Ton19kHzA44kHzPlusRapide100ppm", 44100, 19000, 1e-4, true, 122},
                      TonAuPlusHaut{"Ton19kHzA44kHzPlusLent100ppm", 44100, 19000, -1e-4, true, 122},
                      TonAuPlusHaut{"Ton20kHzA44kHzPlusRapide1000ppm", 44100, 20000, 1e-3, true, 122},
                      TonAuPlusHaut{"Ton20kHzA44kHzPlusLent100ppm", 44100, 20000, -1e-4, true, 122},
                      TonAuPlusHaut{"Ton20kHzA48kHzPlusRapide1000ppm", 48000, 20000, 1e-3, true, 118},
                      TonAuPlusHaut{"Ton20kHzA48kHzPlusLent1000ppm", 48000, 20000, -1e-3, true, 118},
                      TonAuPlusHaut{"Ton19kHzA44kHzMonoPlusLent1000ppm", 44100, 19000, -1e-3, false, 122}),
    [](const auto& info) { return std::string(info.param.nom); });

// The band flat up to 20 kHz at both rates, at every point between two frames: tones every 500 Hz read 0.1 %
// faster, the point going round a whole frame every 1,000 frames, come out within 0.0001 dB of their level
// wherever it stands (measured: 0.00002 dB). The sinc over 32 frames lost 0.6 dB at 20 kHz, by 1.2 dB as the
// point went round.
TEST(GroupeReechantillonneur, BandePlateJusquA20kHz) {
    for (const double frequence : {44100.0, 48000.0})
        for (double ton = 500; ton <= 20000; ton += 500) {
            const auto lu = reechantillonneTon(frequence, {ton}, 1e-3, 4096);
            EXPECT_LE(lu.ecartDeNiveau(0), 0.0001) << frequence << " Hz, ton de " << ton << " Hz";
        }
}

} // namespace
