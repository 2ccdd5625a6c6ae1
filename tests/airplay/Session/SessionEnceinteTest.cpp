// The one-line summaries of reply bodies that the session's logs show.

#include "airplay/Plist/PlistBinaire.hpp"
#include "airplay/Session/SessionEnceinte.hpp"
#include "tests/commun/OctetsTexte.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace AuralinAirPlay;
using AuralinTests::octets;

namespace {

// Checks the summary of a reply body against a table: no body, a property list, a short text and a
// long one. The property list mixes values that may be shown with ones that must be masked or
// reduced to their key.
TEST(SessionEnceinte, ResumeUnCorpsSansRienLaisserPasserDIdentifiant) {
    // 40 characters in 80 bytes: short enough to be shown.
    std::string accents;
    for (int i = 0; i < 40; ++i)
        accents += "é";
    const auto plist = PlistBinaire::encode({{"sessionUUID", "quelconque"},
                                             {"eventPort", 7000},
                                             {"id", "A1B2C3D4E5F6"},
                                             {"name", "Salon"},
                                             {"txt", Octets{1, 2}},
                                             {"pk", "secret"},
                                             {"actif", true},
                                             {"eeee", accents},
                                             {"long", std::string(41, 'x')}});
    // 200 bytes whose last one starts a two-byte character.
    std::string coupe(199, 'a');
    // The accent takes bytes 200 and 201, so a cut after 200 bytes would split it. The whole is
    // 199 + 2 + 99 = 300 bytes, the size the summary reports in place of the text.
    coupe += "é";
    coupe += std::string(99, 'b');
    // In the text row, each run of line breaks becomes a single space, which keeps the summary on
    // one log line.
    const struct {
        Octets corps;
        std::string attendu;
    } table[] = {
        {{}, "sans corps"},
        {plist, "corps plist {actif=1, eeee=" + accents +
                    ", eventPort=7000, id, long, name=Salon, pk=<masqué>, sessionUUID=<masqué>, txt}"},
        {octets("Bad\r\n\r\nRequest\nnow"), "corps « Bad Request now »"},
        {octets(coupe), "corps de 300 octets"},
    };
    for (const auto& cas : table)
        EXPECT_EQ(SessionEnceinte::resume(cas.corps), cas.attendu);
}

} // namespace
