/*
 * Checks the WAV reader on files from disk and on byte arrays laid out by hand. The hand-made ones
 * are built in layers: a format body or samples, wrapped in a chunk with its identifier and size,
 * then placed behind a RIFF/WAVE header. The reader takes chunks in any order and stops once it
 * has both a format and data. Refused files are compared by the text of their exception.
 */
#include "airplay/Audio/AudioFichierWAV.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

using namespace AuralinAirPlay;

namespace {

// 7919 is odd, so the pattern goes through all 65536 values before it repeats: -32768, -24849 and
// so on. A shifted, swapped or byte-reversed sample therefore shows.
std::int16_t echantillonMotif(std::int64_t k) { return static_cast<std::int16_t>((k * 7919) % 65536 - 32768); }

// Files written by Python's wave module (ecris_wav.py says how).
std::filesystem::path fixture(std::string_view nom) {
    // Without the variable the path is relative to the current directory, so the tests must then
    // be run from the root of the tree.
    const char* racine = std::getenv("AURALIN_RACINE");
    return std::filesystem::path(racine ? racine : ".") / "tests/airplay/Audio/wav" / nom;
}

// Hand-made files: chunks laid out as a test needs them.
Octets bloc(std::string_view identifiant, const Octets& corps, std::uint32_t tailleDeclaree, bool bourrage) {
    // The declared size is separate from the body so that a test can announce more than it holds.
    // RIFF chunks start on even offsets: an odd body is followed by a zero byte that its size does
    // not count.
    Octets donnee(identifiant.begin(), identifiant.end());
    ajoute(donnee, tailleDeclaree, OrdreOctets::petitBoutiste);
    donnee.insert(donnee.end(), corps.begin(), corps.end());
    if (bourrage && corps.size() % 2 == 1) donnee.push_back(0);
    return donnee;
}
Octets bloc(std::string_view identifiant, const Octets& corps) {
    return bloc(identifiant, corps, static_cast<std::uint32_t>(corps.size()), true);
}

Octets corpsFmt(std::uint16_t code, std::uint16_t canaux, std::uint32_t taux, std::uint16_t bits,
                std::optional<std::uint16_t> sousFormat = std::nullopt) {
    Octets corps;
    const auto le = OrdreOctets::petitBoutiste;
    ajoute(corps, code, le);
    ajoute(corps, canaux, le);
    ajoute(corps, taux, le);
    // Bytes per second, then bytes per frame: stereo 16-bit at 8000 Hz gives 32000 and 4.
    ajoute(corps, static_cast<std::uint32_t>(taux * canaux * bits / 8), le);
    ajoute(corps, static_cast<std::uint16_t>(canaux * bits / 8), le);
    ajoute(corps, bits, le);
    if (sousFormat) {
        // 22 is the number of bytes after this field: 2 + 4 + 2 + 14. The whole body is then 40
        // bytes instead of 16.
        ajoute(corps, std::uint16_t{22}, le);
        ajoute(corps, bits, le);
        ajoute(corps, std::uint32_t{3}, le);
        ajoute(corps, *sousFormat, le);
        // Filler for the rest of the sub-format identifier. Files built this way are read, so only
        // its first two bytes, the real format code, decide.
        corps.insert(corps.end(), 14, 0xAB);
    }
    return corps;
}

Octets echantillons(std::initializer_list<std::int16_t> valeurs) {
    Octets corps;
    for (const auto v : valeurs) ajoute(corps, v, OrdreOctets::petitBoutiste);
    return corps;
}

Octets wav(std::initializer_list<Octets> blocs) {
    // The RIFF size stays 0, and the files are still read: the reader does not depend on it.
    Octets donnee{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const auto& b : blocs) donnee.insert(donnee.end(), b.begin(), b.end());
    return donnee;
}

std::string texteErreur(const Octets& donnee) {
    try {
        (void)AudioFichierWAV::depuisDonnee(donnee);
    } catch (const ErreurAirPlay& e) {
        EXPECT_EQ(e.cas(), ErreurAirPlay::Cas::audio);
        return e.texte();
    }
    return "lu";
}

TEST(AudioFichierWAV, FichiersDuModuleWaveDePython) {
    for (const auto& [nom, canaux] : {std::pair{"mono-22050.wav", 1}, std::pair{"stereo-22050.wav", 2}}) {
        const auto lu = AudioFichierWAV::contenuDe(fixture(nom));
        EXPECT_EQ(lu.format(), (FormatEntree{22050, canaux}));
        ASSERT_EQ(lu.images(), 200);
        EXPECT_DOUBLE_EQ(lu.duree(), 200.0 / 22050);
        // k counts interleaved samples, so the stereo file is compared over 400 values.
        for (std::int64_t k = 0; k < 200 * canaux; ++k) ASSERT_EQ(lu.echantillons()[static_cast<std::size_t>(k)], echantillonMotif(k));
    }
    try {
        (void)AudioFichierWAV::contenuDe(fixture("stereo-24bits.wav"));
        ADD_FAILURE() << "WAV 24 bits lu";
    } catch (const ErreurAirPlay& e) {
        EXPECT_EQ(e.texte(), "WAV en 24 bits, seul le 16 bits est lu");
    }
}

TEST(AudioFichierWAV, DispositionsDesBlocs) {
    const Octets fmtStereo = bloc("fmt ", corpsFmt(1, 2, 8000, 16));
    struct Cas {
        std::string nom;
        Octets donnee;
        std::vector<std::int16_t> attendus;
    };
    // The cut file announces 4000 bytes and holds 6: of its three samples, the third has no
    // partner in stereo and is dropped. After the odd chunk, a reader that missed the padding byte
    // would look for the next identifier one byte too early. The late format chunk has 9 channels
    // at 0 Hz and would be refused if it were read. In the case with two data chunks the format
    // comes last, so both are met before the reading stops.
    const std::vector<Cas> cas{
        {"data avant fmt, LIST entre eux",
         wav({bloc("data", echantillons({1, 2, 3, 4})), bloc("LIST", Octets(10, 'x')), fmtStereo}),
         {1, 2, 3, 4}},
        {"bloc impair suivi de son octet de bourrage",
         wav({bloc("junk", Octets(3, 0xFF)), fmtStereo, bloc("data", echantillons({5, 6}))}),
         {5, 6}},
        {"data coupé en cours", wav({fmtStereo, bloc("data", echantillons({7, 8, 9}), 4000, false)}), {7, 8}},
        {"blocs après fmt et data jamais lus",
         wav({fmtStereo, bloc("data", echantillons({1, 2})), bloc("fmt ", corpsFmt(3, 9, 0, 8))}),
         {1, 2}},
        {"un second data remplace le premier",
         wav({bloc("data", echantillons({1, 2})), bloc("data", echantillons({3, 4})), fmtStereo}),
         {3, 4}},
        {"WAVE_FORMAT_EXTENSIBLE en PCM",
         wav({bloc("fmt ", corpsFmt(65534, 2, 8000, 16, 1)), bloc("data", echantillons({-32768, 32767}))}),
         {-32768, 32767}},
        {"data de 1 octet", wav({fmtStereo, bloc("data", Octets{0x7F})}), {}},
    };
    for (const auto& [nom, donnee, attendus] : cas) {
        const auto lu = AudioFichierWAV::depuisDonnee(donnee);
        EXPECT_EQ(lu.echantillons(), attendus) << nom;
        EXPECT_EQ(lu.format().frequence, 8000) << nom;
    }
    // A stereo file with an odd number of samples loses the last one; rates are not checked against the sender's.
    const auto impair = AudioFichierWAV::depuisDonnee(
        wav({bloc("fmt ", corpsFmt(1, 2, 96000, 16)), bloc("data", echantillons({1, 2, 3}))}));
    EXPECT_EQ(impair.echantillons(), (std::vector<std::int16_t>{1, 2}));
    EXPECT_EQ(impair.format().frequence, 96000);
}

TEST(AudioFichierWAV, FichiersRefuses) {
    const Octets data = bloc("data", echantillons({1, 2}));
    Octets extensibleCoupe = wav({bloc("fmt ", corpsFmt(65534, 2, 8000, 16, 1))});
    // Keeps 20 bytes of the format body. That is past the 16 required, so it is not too short, but
    // the sub-format code starts at offset 24 and is lost, hence the "?" in the message.
    extensibleCoupe.resize(12 + 8 + 20);
    // Several files break more than one rule and so fix the order of the checks: 8 bits with 6
    // channels reports the bits, and code 3 with 32 bits reports the code. An extensible format is
    // reported by its sub-format, 3, not by 65534.
    const std::vector<std::pair<Octets, std::string>> cas{
        {Octets{'R', 'I', 'F', 'F'}, "pas un fichier WAV (en-tête RIFF/WAVE absent)"},
        {Octets{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "pas un fichier WAV (en-tête RIFF/WAVE absent)"},
        {wav({bloc("fmt ", Octets(14, 0)), data}), "bloc fmt du WAV trop court"},
        {wav({bloc("fmt ", corpsFmt(3, 2, 8000, 32)), data}), "WAV codé en 3, seul le PCM entier est lu"},
        {wav({bloc("fmt ", corpsFmt(65534, 2, 8000, 16, 3)), data}), "WAV codé en 3, seul le PCM entier est lu"},
        {extensibleCoupe, "WAV codé en ?, seul le PCM entier est lu"},
        {wav({bloc("fmt ", corpsFmt(1, 6, 8000, 8)), data}), "WAV en 8 bits, seul le 16 bits est lu"},
        {wav({bloc("fmt ", corpsFmt(1, 3, 8000, 16)), data}), "WAV à 3 canaux, 1 ou 2 attendus"},
        {wav({bloc("fmt ", corpsFmt(1, 2, 0, 16)), data}), "WAV à 0 Hz"},
        {wav({data}), "bloc fmt absent du WAV"},
        {wav({bloc("fmt ", corpsFmt(1, 1, 8000, 16))}), "bloc data absent du WAV"},
    };
    for (const auto& [donnee, texte] : cas) EXPECT_EQ(texteErreur(donnee), texte) << hexAbrege(donnee, 64);

    try {
        (void)AudioFichierWAV::contenuDe("/nonexistent/absent.wav");
        ADD_FAILURE();
    } catch (const ErreurAirPlay& e) {
        // The message names the file without its directory. The reason is taken from the system at
        // run time, so the test does not depend on its wording.
        EXPECT_EQ(e.texte(), "lecture de absent.wav impossible : " + std::generic_category().message(ENOENT));
    }
}

TEST(AudioFichierWAV, Flottants) {
    const auto lu = AudioFichierWAV::depuisDonnee(
        wav({bloc("fmt ", corpsFmt(1, 1, 8000, 16)), bloc("data", echantillons({-32768, 0, 32767, 16384}))}));
    // Division by 32768 is exact in a float, so the values can be compared for equality. The
    // positive end stays just below 1.
    EXPECT_EQ(lu.flottants(), (std::vector<float>{-1.0F, 0.0F, 32767.0F / 32768, 0.5F}));
}

} // namespace
