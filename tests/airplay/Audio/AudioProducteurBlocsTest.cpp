/*
 * Checks the producer that converts float input, cuts it into blocks of 352 frames, encodes them
 * as PCM or ALAC and hands each to a receiver with its timestamp. Frames that do not fill a block
 * wait for the next call; finishing pads them with zeros, while emptying throws them away. The
 * next timestamp and the start-of-stream mark carry over between calls, and a receiver that fails
 * has the same effect as emptying.
 */
#include "airplay/Audio/AudioDecodeurALAC.hpp"
#include "airplay/Audio/AudioFormatAirPlay.hpp"
#include "airplay/Audio/AudioProducteurBlocs.hpp"

#include "Signaux.hpp"

#include <gtest/gtest.h>

#include <array>

using namespace AuralinAirPlay;

namespace {

// Keeps a copy of every block handed over.
struct Recueil {
    std::vector<AudioBloc> blocs;
    // Returns nothing, while the receivers that can fail return an EchecAudio; the producer takes
    // both kinds.
    void operator()(const AudioBloc& bloc) { blocs.push_back(bloc); }
};

// Floats that the converter turns back into exactly these 16-bit samples.
std::vector<float> enFlottants(const std::vector<std::int16_t>& echantillons) {
    std::vector<float> flottants;
    // 32768 is a power of two and a float holds any 16-bit integer, so the division loses nothing.
    for (const std::int16_t e : echantillons) flottants.push_back(static_cast<float>(e) / 32768.0F);
    return flottants;
}

TEST(AudioProducteurBlocs, BlocsPCMEnGrosBoutisteEtHorodatagesSuccessifs) {
    // The start is the largest 32-bit value, so the timestamp wraps at once: 4294967295 + 352
    // gives 351, then 703.
    AudioProducteurBlocs producteur(FormatEntree::stereo44k, AudioEncodage::pcm, 4294967295U);
    EXPECT_EQ(producteur.configurationALAC(), std::nullopt);
    std::vector<std::int16_t> echantillons(2 * 704, 0);
    echantillons[0] = 1;
    echantillons[1] = -2;
    // The right sample of frame 352, the first frame of the second block, so it must appear in
    // bytes 2 and 3 of that payload.
    echantillons[2 * 352 + 1] = 0x1234;
    const auto entree = enFlottants(echantillons);
    Recueil recueil;
    // std::ref makes the producer call this very object, so the blocks end up in the vector
    // checked below.
    ASSERT_EQ(producteur.encode(entree.data(), 352, std::ref(recueil)), std::nullopt);
    ASSERT_EQ(producteur.encode(entree.data() + 2 * 352, 352, std::ref(recueil)), std::nullopt);

    ASSERT_EQ(recueil.blocs.size(), 2U);
    const auto& premier = recueil.blocs[0];
    EXPECT_EQ(premier.horodatage, 4294967295U);
    EXPECT_TRUE(premier.debutDeFlux);
    ASSERT_EQ(premier.charge.size(), 1408U);
    EXPECT_EQ(Octets(premier.charge.begin(), premier.charge.begin() + 4), (Octets{0x00, 0x01, 0xFF, 0xFE}));
    const auto& second = recueil.blocs[1];
    EXPECT_EQ(second.horodatage, 351U);
    EXPECT_FALSE(second.debutDeFlux);
    EXPECT_EQ(Octets(second.charge.begin(), second.charge.begin() + 4), (Octets{0x00, 0x00, 0x12, 0x34}));
    EXPECT_EQ(producteur.prochainHorodatage(), 703U);
    EXPECT_EQ(producteur.blocsProduits(), 2);
}

TEST(AudioProducteurBlocs, ImagesEnAttenteEtDernierBlocComplete) {
    AudioProducteurBlocs producteur(FormatEntree::stereo44k, AudioEncodage::pcm, 0);
    Recueil recueil;
    // A null pointer is accepted when the frame count is 0.
    ASSERT_EQ(producteur.encode(nullptr, 0, std::ref(recueil)), std::nullopt);
    const std::vector<float> entree(2 * 100, 0.5F);
    ASSERT_EQ(producteur.encode(entree.data(), 100, std::ref(recueil)), std::nullopt);
    EXPECT_TRUE(recueil.blocs.empty());
    // Frames count as soon as they are converted, even while they wait for a block to fill.
    EXPECT_EQ(producteur.imagesConverties(), 100);

    ASSERT_EQ(producteur.termine(std::ref(recueil)), std::nullopt);
    ASSERT_EQ(recueil.blocs.size(), 1U);
    const Octets& charge = recueil.blocs[0].charge;
    // 0.5 becomes 0x4000, and byte 4 * 99 is the high byte of the last real frame. The other 252
    // frames of the block are padding, which the count of converted frames leaves out.
    EXPECT_EQ(charge[4 * 99], 0x40);
    EXPECT_TRUE(std::all_of(charge.begin() + 4 * 100, charge.end(), [](std::uint8_t o) { return o == 0; }));
    EXPECT_EQ(producteur.imagesConverties(), 100);

    // Nothing waits any more; the stream goes on with the next timestamp.
    ASSERT_EQ(producteur.termine(std::ref(recueil)), std::nullopt);
    ASSERT_EQ(producteur.encode(entree.data(), 100, std::ref(recueil)), std::nullopt);
    ASSERT_EQ(producteur.termine(std::ref(recueil)), std::nullopt);
    ASSERT_EQ(recueil.blocs.size(), 2U);
    // The padded block took a full 352 ticks although only 100 frames were real. Finishing, unlike
    // emptying, does not make the next block a stream start.
    EXPECT_EQ(recueil.blocs[1].horodatage, 352U);
    EXPECT_FALSE(recueil.blocs[1].debutDeFlux);
}

TEST(AudioProducteurBlocs, SilenceEnBlocsNuls) {
    AudioProducteurBlocs producteur(FormatEntree::stereo44k, AudioEncodage::pcm, 10);
    Recueil recueil;
    // The argument is in frames: 1408 / 352 gives 4 blocks. That a payload is also 1408 bytes long
    // is a coincidence.
    ASSERT_EQ(producteur.encodeSilence(1408, std::ref(recueil)), std::nullopt);
    ASSERT_EQ(recueil.blocs.size(), 4U);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(recueil.blocs[i].horodatage, 10 + 352 * i);
        EXPECT_EQ(recueil.blocs[i].charge, Octets(1408, 0));
    }
}

TEST(AudioProducteurBlocs, EchecDuRecepteurPuisNouveauFlux) {
    AudioProducteurBlocs producteur(FormatEntree::stereo44k, AudioEncodage::pcm, 1000);
    int appels = 0;
    auto recepteur = [&appels](const AudioBloc&) -> EchecAudio {
        if (++appels == 2) return ErreurAirPlay::connexionPerdue();
        return std::nullopt;
    };
    const std::vector<float> entree(2 * 1200, 0.25F);
    // 1200 frames hold three whole blocks and 144 frames more, but the receiver fails on the
    // second block and the third is never offered.
    EXPECT_EQ(producteur.encode(entree.data(), 1200, recepteur), ErreurAirPlay::connexionPerdue());
    EXPECT_EQ(appels, 2);
    EXPECT_EQ(producteur.blocsProduits(), 2);
    // The refused block still used its place in time: 1000 + 2 * 352 = 1704.
    EXPECT_EQ(producteur.prochainHorodatage(), 1704U);

    // The rest of the input was dropped and the next block starts a stream.
    Recueil recueil;
    ASSERT_EQ(producteur.encode(entree.data(), 352, std::ref(recueil)), std::nullopt);
    ASSERT_EQ(recueil.blocs.size(), 1U);
    EXPECT_EQ(recueil.blocs[0].horodatage, 1704U);
    EXPECT_TRUE(recueil.blocs[0].debutDeFlux);
}

TEST(AudioProducteurBlocs, VideOublieLAttenteEtPeutChangerDHorodatage) {
    AudioProducteurBlocs producteur(FormatEntree::stereo44k, AudioEncodage::pcm, 0);
    Recueil recueil;
    // One block goes out and 48 frames stay waiting.
    const std::vector<float> entree(2 * 400, 0.25F);
    ASSERT_EQ(producteur.encode(entree.data(), 400, std::ref(recueil)), std::nullopt);
    producteur.vide(1000);
    ASSERT_EQ(producteur.encodeSilence(352, std::ref(recueil)), std::nullopt);
    ASSERT_EQ(recueil.blocs.size(), 2U);
    EXPECT_EQ(recueil.blocs[1].horodatage, 1000U);
    EXPECT_TRUE(recueil.blocs[1].debutDeFlux);
    // All zeros: had the 48 waiting frames survived, the block would begin with samples of 0.25.
    EXPECT_EQ(recueil.blocs[1].charge, Octets(1408, 0));

    producteur.vide();
    // Without an argument, emptying keeps the running timestamp, 1000 + 352.
    EXPECT_EQ(producteur.prochainHorodatage(), 1352U);
}

TEST(AudioProducteurBlocs, BlocsALACDecodesALIdentique) {
    AudioProducteurBlocs producteur(FormatEntree::stereo44k, AudioEncodage::alac, 0);
    ASSERT_EQ(producteur.configurationALAC(), AudioConfigurationALAC::attendue());
    const auto signal = Signaux::balayageStereo(20 * 352 + 100);
    const auto entree = enFlottants(signal);
    Recueil recueil;
    // In uneven runs, as a capture hands them over.
    for (std::int64_t debut = 0, morceau = 1; debut < 20 * 352 + 100; debut += morceau, morceau = morceau * 3 % 997) {
        const std::int64_t n = std::min<std::int64_t>(morceau, 20 * 352 + 100 - debut);
        ASSERT_EQ(producteur.encode(entree.data() + 2 * debut, n, std::ref(recueil)), std::nullopt);
    }
    ASSERT_EQ(producteur.termine(std::ref(recueil)), std::nullopt);
    // 7140 frames fill 20 blocks and leave 100, which the final call pads into the twenty-first.
    ASSERT_EQ(recueil.blocs.size(), 21U);

    AudioDecodeurALAC decodeur(AudioConfigurationALAC::attendue());
    std::vector<std::int16_t> decode;
    std::array<std::int16_t, 704> tampon{};
    for (const auto& bloc : recueil.blocs) {
        ASSERT_EQ(decodeur.decode(bloc.charge, tampon.data()), 352);
        decode.insert(decode.end(), tampon.begin(), tampon.end());
    }
    std::vector<std::int16_t> attendu = signal;
    // The last block decodes to 252 frames of padding, so the expected signal is extended with
    // zeros to match.
    attendu.resize(decode.size(), 0);
    EXPECT_EQ(decode, attendu);
}

TEST(AudioProducteurBlocs, EntreeA48kHzEnBlocsContinus) {
    AudioProducteurBlocs producteur({.frequence = 48000, .canaux = 1}, AudioEncodage::pcm, 0);
    const auto entree = Signaux::sinus(1000, 48000, 1, 48000);
    Recueil recueil;
    // Each run of 480 frames becomes about 441 at the output rate, which is not a multiple of 352,
    // so blocks are often completed across two calls.
    for (std::int64_t debut = 0; debut < 48000; debut += 480)
        ASSERT_EQ(producteur.encode(entree.data() + debut, 480, std::ref(recueil)), std::nullopt);
    ASSERT_EQ(producteur.termine(std::ref(recueil)), std::nullopt);
    EXPECT_NEAR(static_cast<double>(producteur.imagesConverties()), 44100, 2);
    // Division rounded up, 126 blocks. The 2 frames of tolerance above do not change it.
    ASSERT_EQ(recueil.blocs.size(), (44100 + 351) / 352);
    // Steps of exactly 352 show that resampling in small runs leaves no gap or overlap in the
    // timestamps.
    for (std::size_t i = 0; i < recueil.blocs.size(); ++i) EXPECT_EQ(recueil.blocs[i].horodatage, 352 * i);
}

} // namespace
