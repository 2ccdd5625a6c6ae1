/*
 * Checks the ALAC encoder and decoder against each other on packets of interleaved 16-bit stereo,
 * where the round trip must be exact. The encoder hands out a view of a buffer that it reuses, so
 * a frame has to be consumed or copied before the next call. The other tests cover unreadable
 * frames, frames longer than the output buffer, and a configuration that the decoder refuses. For
 * the long frames, a one-shot source feeds a compressor set up with a larger frame size.
 */
#include "airplay/Audio/AudioDecodeurALAC.hpp"
#include "airplay/Audio/AudioEncodeurALAC.hpp"
#include "airplay/Audio/AudioFormatAirPlay.hpp"

#include "Signaux.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>

using namespace AuralinAirPlay;
using namespace AuralinPlateforme;

namespace {

// Counts samples, not frames: 352 frames of two channels make 704 values.
constexpr std::size_t echantillonsParBloc = 2 * AudioFormatAirPlay::imagesParPaquet;

TEST(AudioCodecALAC, ConfigurationAnnonceeEtTamponReutilise) {
    AudioEncodeurALAC encodeur;
    EXPECT_EQ(encodeur.configuration(), AudioConfigurationALAC::attendue());
    EXPECT_EQ(encodeur.configuration().fmtp(), AudioConfigurationALAC::attendue().fmtp());
    EXPECT_GE(encodeur.capaciteSortie(), 1472);

    const auto signal = Signaux::balayageStereo(2 * AudioFormatAirPlay::imagesParPaquet);
    const auto premiere = encodeur.encode(signal.data());
    ASSERT_TRUE(premiere.estReussi());
    // Copied now because the second encode overwrites these bytes; comparing the two views
    // afterwards would compare the buffer with itself.
    const Octets copie(premiere.valeur().begin(), premiere.valeur().end());
    const auto seconde = encodeur.encode(signal.data() + echantillonsParBloc);
    ASSERT_TRUE(seconde.estReussi());
    EXPECT_EQ(premiere.valeur().data(), seconde.valeur().data());
    EXPECT_NE(copie, Octets(seconde.valeur().begin(), seconde.valeur().end()));
}

// One encoder and one decoder serve all 300 blocks, so a state wrongly carried from one packet to
// the next would show up as a mismatch in a later block.
TEST(AudioCodecALAC, AllerRetourExactSurDesBlocsSuccessifs) {
    constexpr std::int64_t blocs = 300;
    const auto signal = Signaux::balayageStereo(blocs * AudioFormatAirPlay::imagesParPaquet);
    AudioEncodeurALAC encodeur;
    AudioDecodeurALAC decodeur(AudioConfigurationALAC::attendue());
    std::array<std::int16_t, echantillonsParBloc> decode{};
    std::size_t octets = 0;
    for (std::int64_t b = 0; b < blocs; ++b) {
        const std::int16_t* bloc = signal.data() + b * static_cast<std::int64_t>(echantillonsParBloc);
        const auto trame = encodeur.encode(bloc);
        ASSERT_TRUE(trame.estReussi()) << trame.echec().texte();
        octets += trame.valeur().size();
        ASSERT_EQ(decodeur.decode(trame.valeur(), decode.data()), AudioFormatAirPlay::imagesParPaquet);
        ASSERT_TRUE(std::equal(decode.begin(), decode.end(), bloc)) << "bloc " << b;
    }
    // The sweep compresses: the frames are really coded, not stored.
    EXPECT_LT(octets, blocs * AudioFormatAirPlay::octetsPCMParPaquet);
}

TEST(AudioCodecALAC, TrameIllisiblePuisDecodeurEncoreUtilisable) {
    AudioDecodeurALAC decodeur(AudioConfigurationALAC::attendue());
    std::array<std::int16_t, echantillonsParBloc> sortie{};
    const Octets bruit{0x20, 0x00, 0x12, 0xFF, 0xFF, 0xFF, 0x01, 0x02};
    try {
        (void)decodeur.decode(bruit, sortie.data());
        ADD_FAILURE() << "trame de bruit décodée";
    } catch (const ErreurAirPlay& e) {
        EXPECT_EQ(e.cas(), ErreurAirPlay::Cas::audio);
        EXPECT_TRUE(e.texte().starts_with("décodage ALAC : statut ")) << e.texte();
    }
    // An empty frame gives nothing, and the decoder stays usable.
    EXPECT_EQ(decodeur.decode({}, sortie.data()), 0);
    AudioEncodeurALAC encodeur;
    const auto signal = Signaux::balayageStereo(AudioFormatAirPlay::imagesParPaquet);
    const auto trame = encodeur.encode(signal.data());
    ASSERT_TRUE(trame.estReussi());
    EXPECT_EQ(decodeur.decode(trame.valeur(), sortie.data()), AudioFormatAirPlay::imagesParPaquet);
}

// Gives its frames in one piece, then says the input ended.
class SourceUnique final : public SourceImages<std::int16_t> {
public:
    // Keeps a view without owning the samples, so the signal must outlive the source.
    explicit SourceUnique(std::span<const std::int16_t> stereo) : stereo_(stereo) {}
    ApportImages<std::int16_t> fournis(std::size_t imagesDemandees) noexcept override {
        // The span counts samples and the request counts frames, hence the division by 2 here and
        // the 2 * k below. Once the span is used up k is 0, and a success with zero frames is how
        // the end of input is reported.
        const std::size_t k = std::min(imagesDemandees, stereo_.size() / 2);
        const auto* donnees = stereo_.data();
        stereo_ = stereo_.subspan(2 * k);
        return {Statut::succes, donnees, k};
    }

private:
    std::span<const std::int16_t> stereo_;
};

TEST(AudioCodecALAC, TrameTropLonguePourLeTampon) {
    // A stream announced with 4096-frame frames sends more than the 352 frames a decode writes.
    std::unique_ptr<CompresseurALAC> compresseur;
    ASSERT_EQ(CompresseurALAC::cree(44100, 2, 4096, compresseur), Statut::succes);
    const auto signal = Signaux::balayageStereo(4096);
    SourceUnique source(signal);
    // Sized for the largest possible packet, then cut to the size actually written, because the
    // decoder takes the whole span as the frame.
    Octets trame(static_cast<std::size_t>(compresseur->tailleMaximalePaquet()));
    std::size_t taille = 0;
    ASSERT_EQ(compresseur->remplis(source, trame, taille).quantite, 1U);
    trame.resize(taille);

    auto longue = AudioConfigurationALAC::attendue();
    // The decoder must be told the real frame length; the failure then comes from the 352-frame
    // output and not from a mismatch with the stream.
    longue.frameLength = 4096;
    AudioDecodeurALAC decodeur(longue);
    std::array<std::int16_t, echantillonsParBloc> sortie{};
    try {
        (void)decodeur.decode(trame, sortie.data());
        ADD_FAILURE() << "trame de 4096 images écrite dans 352";
    } catch (const ErreurAirPlay& e) {
        // The status appears both as four characters and as a number: 's', 'o', 'r', '?' are 0x73,
        // 0x6F, 0x72, 0x3F, and 0x736F723F is 1936683583.
        EXPECT_EQ(e.texte(), "décodage ALAC : statut 'sor?' (1936683583)");
    }
}

TEST(AudioCodecALAC, ConfigurationRefuseeParLeDecodeur) {
    auto illisible = AudioConfigurationALAC::attendue();
    illisible.numChannels = 0;
    illisible.bitDepth = 0;
    try {
        // The refusal comes from the constructor, so no decoder object exists with an unusable
        // configuration.
        AudioDecodeurALAC decodeur(illisible);
        ADD_FAILURE() << "configuration acceptée";
    } catch (const ErreurAirPlay& e) {
        EXPECT_TRUE(e.texte().starts_with("cookie du décodeur ALAC : statut ")) << e.texte();
    }
}

} // namespace
