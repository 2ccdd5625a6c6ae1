/*
 * Feeds float audio to the converter and checks the 16-bit stereo output at 44100 Hz: length,
 * pitch, scale, silence and the formats it refuses. Input is given first, then output is asked for
 * until the input is used up; ending the stream and asking again brings out what the resampling
 * filter still held. The helpers follow that order, and the drain test takes the steps one at a
 * time to look at the state between them. A last test covers the text made from status codes.
 */
#include "airplay/Audio/AudioConvertisseur.hpp"
#include "airplay/Audio/AudioToolboxCommun.hpp"

#include "Signaux.hpp"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

using namespace AuralinAirPlay;

namespace {

constexpr std::int64_t capacite = 2816;

// Asks for output until the converter says its input is used up, as the block producer does.
void recueille(AudioConvertisseur& convertisseur, std::vector<std::int16_t>& sortie) {
    // The capacity counts frames. Output has two samples per frame even for mono input, hence
    // twice as many elements.
    std::vector<std::int16_t> tampon(2 * capacite);
    for (;;) {
        const auto production = convertisseur.produis(tampon.data(), capacite);
        ASSERT_TRUE(production.estReussi()) << production.echec().texte();
        // Copied before the exhausted flag is looked at, because the call that uses up the input
        // can also deliver frames.
        sortie.insert(sortie.end(), tampon.begin(), tampon.begin() + 2 * production.valeur().images);
        if (production.valeur().epuise) return;
    }
}

// Converts the whole input, then drains.
std::vector<std::int16_t> convertisTout(AudioConvertisseur& convertisseur, const std::vector<float>& entree) {
    std::vector<std::int16_t> sortie;
    // The converter counts frames, not floats: 8 stereo floats are 4 frames.
    convertisseur.donneEntree(entree.data(), static_cast<std::int64_t>(entree.size()) / convertisseur.format().canaux);
    recueille(convertisseur, sortie);
    convertisseur.termineFlux();
    recueille(convertisseur, sortie);
    return sortie;
}

// The constructor does the checking, so building the converter is enough. The text returned when
// nothing is thrown also serves as the expected value for valid formats.
std::string texteErreur(FormatEntree format) {
    try {
        AudioConvertisseur convertisseur(format);
    } catch (const ErreurAirPlay& e) {
        EXPECT_EQ(e.cas(), ErreurAirPlay::Cas::audio);
        return e.texte();
    }
    return "accepté";
}

class AudioConvertisseurParFrequence : public testing::TestWithParam<double> {};

TEST_P(AudioConvertisseurParFrequence, GardeLaDureeEtLaFrequenceDUnSinus) {
    const double taux = GetParam();
    AudioConvertisseur convertisseur({.frequence = taux, .canaux = 2});
    // As many frames as the rate, so one second of sound, which must come out as about 44100
    // frames whatever the input rate.
    const auto entree = Signaux::sinus(1000, taux, 2, static_cast<std::int64_t>(taux));
    const auto sortie = convertisTout(convertisseur, entree);

    const double imagesAttendues = 44100;
    EXPECT_NEAR(static_cast<double>(sortie.size() / 2), imagesAttendues, 2);
    // Away from the edges, where the filter starts and ends.
    const std::span milieu = std::span(sortie).subspan(2 * 2000, 2 * 40000);
    EXPECT_NEAR(Signaux::frequenceParPassagesAZero(milieu, 0, 44100), 1000, 2);
    EXPECT_NEAR(Signaux::frequenceParPassagesAZero(milieu, 1, 44100), 1000, 2);
    // 16384 is half of the 16-bit full scale of 32768; the margin leaves room for filter ripple
    // and for peaks that fall between two samples.
    EXPECT_NEAR(*std::ranges::max_element(milieu), 16384, 200);
}

// The list covers rates below and above the output rate, and 44100 itself, where no rate change is
// needed.
INSTANTIATE_TEST_SUITE_P(Frequences, AudioConvertisseurParFrequence, testing::Values(8000, 44100, 48000, 96000, 192000));

TEST(AudioConvertisseur, MonoSurLesDeuxCanauxEtSilenceExact) {
    // One rate equal to the output rate and one that needs resampling, so both paths are covered.
    for (const double taux : {44100.0, 48000.0}) {
        AudioConvertisseur mono({.frequence = taux, .canaux = 1});
        const auto sortie = convertisTout(mono, Signaux::sinus(440, taux, 1, 9000));
        // At 48000 Hz, 9000 frames become about 8269, or some 16500 samples. The check also keeps
        // the loop below from passing on an empty or very short output.
        ASSERT_GT(sortie.size(), 16000U);
        for (std::size_t i = 0; i < sortie.size(); i += 2) ASSERT_EQ(sortie[i], sortie[i + 1]) << taux << " image " << i / 2;

        for (const int canaux : {1, 2}) {
            AudioConvertisseur convertisseur({.frequence = taux, .canaux = canaux});
            const auto silence = convertisTout(convertisseur, std::vector<float>(static_cast<std::size_t>(5000 * canaux)));
            // all_of is true for an empty range, so without this check a converter that produced
            // nothing would pass as silent.
            EXPECT_FALSE(silence.empty());
            EXPECT_TRUE(std::ranges::all_of(silence, [](std::int16_t e) { return e == 0; })) << taux << " Hz";
        }
    }
}

TEST(AudioConvertisseur, EchelleEtSaturationDes16Bits) {
    AudioConvertisseur direct({.frequence = 44100, .canaux = 2});
    const auto sortie = convertisTout(direct, {0.5F, -0.25F, 1.0F, -1.0F, 2.0F, -2.0F, 1.0F / 65536, 0});
    // Samples are scaled by 32768 and clamped: 0.5 gives 16384, 1.0 would give 32768 and stops at
    // 32767, while -1.0 fits exactly. 1/65536 is half a step and comes out as 0.
    EXPECT_EQ(sortie, (std::vector<std::int16_t>{16384, -8192, 32767, -32768, 32767, -32768, 0, 0}));

    // The resampled path scales the same way once its filter has settled.
    AudioConvertisseur reechantillonne({.frequence = 48000, .canaux = 1});
    const auto continu = convertisTout(reechantillonne, std::vector<float>(9600, 0.25F));
    // 9600 frames at 48000 Hz become about 8820, so frame 4410 is in the middle, far from both
    // ends of the filter. 0.25 * 32768 is 8192.
    EXPECT_NEAR(continu[2 * 4410], 8192, 1);
}

TEST(AudioConvertisseur, AttenteVidangeEtReinitialisation) {
    AudioConvertisseur convertisseur({.frequence = 48000, .canaux = 2});
    std::vector<std::int16_t> tampon(2 * capacite);

    // No input pending is not an error: nothing is written and the input counts as used up.
    const auto rien = convertisseur.produis(tampon.data(), capacite);
    ASSERT_TRUE(rien.estReussi());
    EXPECT_EQ(rien.valeur().images, 0);
    EXPECT_TRUE(rien.valeur().epuise);

    // 4800 frames at 48000 Hz last a tenth of a second, which is 4410 frames at the output rate.
    const auto entree = Signaux::sinus(1000, 48000, 2, 4800);
    std::vector<std::int16_t> avant;
    convertisseur.donneEntree(entree.data(), 4800);
    recueille(convertisseur, avant);
    // This counts input not yet taken in; it is zero even though the filter still holds sound
    // back.
    EXPECT_EQ(convertisseur.imagesRestantes(), 0);
    // The resampler holds back part of the input until it is told the stream ends.
    EXPECT_LT(avant.size() / 2, 4410U);
    std::vector<std::int16_t> retenu;
    convertisseur.termineFlux();
    recueille(convertisseur, retenu);
    EXPECT_NEAR(static_cast<double>((avant.size() + retenu.size()) / 2), 4410, 2);
    // Draining to the end clears the end-of-stream mark by itself, so the next input needs no
    // explicit reset.
    EXPECT_FALSE(convertisseur.finDeFlux());

    // Drained and reset: a new stream starts from a clean filter and gives the same samples again.
    std::vector<std::int16_t> encore;
    convertisseur.donneEntree(entree.data(), 4800);
    recueille(convertisseur, encore);
    EXPECT_EQ(encore, avant);

    // A reset in the middle forgets what the filter held.
    convertisseur.reinitialise();
    convertisseur.termineFlux();
    std::vector<std::int16_t> apresReset;
    recueille(convertisseur, apresReset);
    // An empty output passes too: a clean filter may give zeros or nothing.
    EXPECT_TRUE(std::ranges::all_of(apresReset, [](std::int16_t e) { return e == 0; }));
}

TEST(AudioConvertisseur, FormatsRefuses) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 7999 Hz with 3 channels gets the channel message, so channels are checked before the rate.
    // Both rate limits are themselves accepted, and so is a fractional rate between them. NaN has
    // its own case because every ordered comparison with it is false, which would let it through a
    // plain "below or above" test.
    const std::vector<std::pair<FormatEntree, std::string>> cas{
        {{48000, 3}, "format d'entrée à 3 canaux, 1 ou 2 attendus"},
        {{48000, 0}, "format d'entrée à 0 canaux, 1 ou 2 attendus"},
        {{7999, 3}, "format d'entrée à 3 canaux, 1 ou 2 attendus"},
        {{7999, 2}, "fréquence d'entrée 7999.0 Hz hors de 8 000 à 192 000 Hz"},
        {{192000.5, 2}, "fréquence d'entrée 192000.5 Hz hors de 8 000 à 192 000 Hz"},
        {{nan, 1}, "fréquence d'entrée nan Hz hors de 8 000 à 192 000 Hz"},
        {{-inf, 1}, "fréquence d'entrée -inf Hz hors de 8 000 à 192 000 Hz"},
        {{8000, 1}, "accepté"},
        {{192000, 2}, "accepté"},
        {{44100.5, 2}, "accepté"},
    };
    for (const auto& [format, texte] : cas) EXPECT_EQ(texteErreur(format), texte);
}

TEST(AudioToolboxCommun, StatutEnTexte) {
    // The four bytes of the code are the ASCII letters of 'wait', so they are shown next to the
    // number.
    EXPECT_EQ(AudioToolboxCommun::texte(AudioToolboxCommun::statutAttente), "'wait' (2002872692)");
    // The first byte, 0x7F, is not a printable character, so the number is shown alone.
    EXPECT_EQ(AudioToolboxCommun::texte(0x7F616263), "2137088611");
    EXPECT_EQ(AudioToolboxCommun::texte(0), "0");
    // The codec library's errors carry its sentence; one it passes on from errno is the C library's, worded
    // in the locale's language.
    EXPECT_EQ(AudioToolboxCommun::texte(AVERROR_INVALIDDATA),
              "-1094995529 (Invalid data found when processing input)");
    EXPECT_EQ(AudioToolboxCommun::texte(AVERROR(EINVAL)), "-22 (" + std::string(std::strerror(EINVAL)) + ")");
}

} // namespace
