/*
 * Checks the reading of a device's information from a binary plist, then the choice of audio
 * formats. infoDe loads a stored answer, decodes it and builds a DecouverteInfo, which leaves a
 * field at its default when the key is missing or has another type. DecouverteFormats, tested from
 * literal values, takes its formats from that information when it offers any and from the RAOP
 * codecs otherwise.
 */
#include "airplay/Decouverte/DecouverteFormats.hpp"
#include "airplay/Decouverte/DecouverteInfo.hpp"
#include "airplay/Plist/PlistBinaire.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using namespace AuralinAirPlay;

namespace {

// An answer written by Python's plistlib (donnees/genere-info.py), decoded by the library's reader.
DecouverteInfo infoDe(const std::string& nom) {
    // Without the variable, the path is relative to the working directory, which must then be the
    // root of the sources.
    const char* racine = std::getenv("AURALIN_RACINE");
    std::ifstream entree(std::string(racine ? racine : ".") + "/tests/airplay/Decouverte/donnees/info-" + nom +
                             ".bplist",
                         std::ios::binary);
    const Octets octets((std::istreambuf_iterator<char>(entree)), std::istreambuf_iterator<char>());
    // A missing file reads as empty without an error from the stream; this names it in the
    // failure. The check does not stop the function, so decoding still runs.
    EXPECT_FALSE(octets.empty()) << nom;
    return DecouverteInfo(PlistBinaire::decode(octets), static_cast<std::int64_t>(octets.size()));
}

TEST(DecouverteInfo, ChaqueCleLueDansSonType) {
    const auto info = infoDe("complet");
    EXPECT_EQ(info.nom, "Salon");
    EXPECT_EQ(info.modele, "AudioAccessory5,1");
    EXPECT_EQ(info.volumeInitialDecibels, -20.0);
    EXPECT_EQ(info.statusFlags, 0x2004U);
    // Bit 63 is set on purpose: the value does not fit a positive signed 64-bit integer and must
    // still come out whole.
    EXPECT_EQ(info.features, (std::uint64_t{1} << 63) | (std::uint64_t{1} << 38) | 0x7);
    EXPECT_EQ(info.masqueFormats, (1U << 18) | (1U << 11));
    EXPECT_EQ(info.formatsEtendus, (std::vector<std::int64_t>{18, 24}));
    EXPECT_EQ(info.ptpInfo, "OpenAVNU ArtAndLogic-aPTP-changes a5d7f94-0.0.1");
    // The size in bytes of the stored file: it changes if the data is generated again.
    EXPECT_EQ(info.tailleCorps, 385);
}

TEST(DecouverteInfo, ClesAbsentesOuDAutresTypesLaissentLesDefauts) {
    for (const auto* nom : {"vide", "types-faux"}) {
        const auto info = infoDe(nom);
        DecouverteInfo attendu;
        // The size is the one field that differs from the defaults, as it comes from the file and
        // not from a key.
        attendu.tailleCorps = info.tailleCorps;
        EXPECT_EQ(info, attendu) << nom;
        EXPECT_GT(info.tailleCorps, 0) << nom;
    }
    const auto reel = infoDe("reel");
    EXPECT_EQ(reel.volumeInitialDecibels, -15.5);
    EXPECT_EQ(reel.masqueFormats, std::nullopt);
}

TEST(DecouverteInfo, VolumeNonFiniCommeAbsent) {
    for (const double volume : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        const DecouverteInfo info(DictionnairePlist{{"initialVolume", ValeurPlist(volume)}}, 0);
        EXPECT_EQ(info.volumeInitialDecibels, std::nullopt) << volume;
        // A NaN kept in the field would make the information unequal to its own copy, since NaN
        // never equals itself.
        EXPECT_EQ(info, DecouverteInfo(info)) << volume;
    }
}

TEST(DecouverteInfo, EgaliteEtHachageSurTousLesChamps) {
    const auto info = infoDe("complet");
    auto autre = info;
    EXPECT_EQ(std::hash<DecouverteInfo>{}(info), std::hash<DecouverteInfo>{}(autre));
    autre.ptpInfo.reset();
    EXPECT_NE(info, autre);
    autre = info;
    autre.tailleCorps += 1;
    EXPECT_NE(info, autre);
}

// Each case gives a mask, a list of bit numbers and the RAOP codecs. Mask and list are joined: 1
// << 22 with {24, 99, -1} gives AAC-LC and AAC-ELD, the unknown numbers being dropped. A mask of 0
// with an empty list offers nothing, so RAOP is used. The result follows the order of the formats
// without duplicates: {24, 11, 11} gives PCM, then AAC-ELD.
TEST(DecouverteFormats, SourceEtFormatsRetenus) {
    using F = DecouverteFormatAudio;
    using S = DecouverteFormats::Source;
    const struct {
        DecouverteFormats formats;
        S source;
        std::vector<F> retenus;
    } cas[] = {
        {{std::nullopt, {}, {}}, S::aucune, {}},
        {{0, {}, {0, 1}}, S::raop, {F::pcm, F::alac}},
        {{1U << 18, {}, {0}}, S::info, {F::alac}},
        {{std::nullopt, {24, 11, 11}, {}}, S::info, {F::pcm, F::aacELD}},
        {{1U << 22, {24, 99, -1}, {1}}, S::info, {F::aacLC, F::aacELD}},
        {{std::nullopt, {}, {1, 7}}, S::raop, {F::alac}},
        {{std::nullopt, {}, {3, 2, 1, 0}}, S::raop, {F::pcm, F::alac, F::aacLC, F::aacELD}},
    };
    for (const auto& [formats, source, retenus] : cas) {
        EXPECT_EQ(formats.source(), source);
        EXPECT_EQ(formats.retenus(), retenus);
        // accepte must agree with retenus for each known format, including those refused.
        for (const auto format : FormatAudio::tous)
            EXPECT_EQ(formats.accepte(format), std::find(retenus.begin(), retenus.end(), format) != retenus.end());
    }
}

TEST(DecouverteFormats, ValeursBrutes) {
    for (const auto source : {DecouverteFormats::Source::info, DecouverteFormats::Source::raop,
                              DecouverteFormats::Source::aucune})
        EXPECT_EQ(sourceDepuisValeurBrute(valeurBrute(source)), source);
    // Raw values are case-sensitive, and an unknown one gives nothing instead of a default source.
    EXPECT_EQ(sourceDepuisValeurBrute("Info"), std::nullopt);

    const struct {
        DecouverteFormatAudio format;
        int codec;
        std::string_view libelle;
    } formats[] = {{DecouverteFormatAudio::pcm, 0, "PCM"},
                   {DecouverteFormatAudio::alac, 1, "ALAC"},
                   {DecouverteFormatAudio::aacLC, 2, "AAC-LC"},
                   {DecouverteFormatAudio::aacELD, 3, "AAC-ELD"}};
    for (const auto& [format, codec, libelle] : formats) {
        EXPECT_EQ(FormatAudio::codecRaop(format), codec);
        EXPECT_EQ(FormatAudio::libelle(format), libelle);
        EXPECT_EQ(FormatAudio::masque(format), std::uint64_t{1} << FormatAudio::bit(format));
        // A format's raw value is its bit number, not its RAOP codec: PCM is bit 11 but codec 0.
        EXPECT_EQ(FormatAudio::depuisValeurBrute(FormatAudio::bit(format)), format);
    }
    EXPECT_EQ(FormatAudio::depuisValeurBrute(12), std::nullopt);
    EXPECT_LT(DecouverteFormatAudio::pcm, DecouverteFormatAudio::alac);
}

} // namespace
