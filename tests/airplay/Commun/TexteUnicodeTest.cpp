/*
 * Holds the text helpers to exact outputs for Unicode blanks, case and line breaks; the tests
 * share no state.
 */
#include "airplay/Commun/TexteUnicode.hpp"

#include <gtest/gtest.h>

using namespace AuralinAirPlay;

namespace {

TEST(TexteUnicode, SansBlancs) {
    // A line break is no blank here: "\nx\r" comes back whole, while U+00A0, U+2003, U+3000 and
    // U+202F go from the ends.
    const std::pair<std::string, std::string> cas[] = {
        {"", ""},
        {" \t ", ""},
        {"\u00A0\u2003a b\u3000\u202F", "a b"},
        {"\nx\r", "\nx\r"},
        {"\xC2 x \xFF", "\xC2 x \xFF"},
        {"  é  ", "é"},
    };
    for (const auto& [texte, attendu] : cas) EXPECT_EQ(TexteUnicode::sansBlancs(texte), attendu) << texte;
}

TEST(TexteUnicode, EnMinuscules) {
    EXPECT_EQ(TexteUnicode::enMinuscules("Server_PORT"), "server_port");
    // The last sigma of a word becomes ς and the first σ, so a letter's place counts.
    EXPECT_EQ(TexteUnicode::enMinuscules("ÉTÉ ΣΑΣ"), "été σας");
    EXPECT_EQ(TexteUnicode::enMinuscules(""), "");
}

TEST(TexteUnicode, Lignes) {
    using L = std::vector<std::string_view>;
    // Empty lines are dropped, not returned as empty entries.
    EXPECT_EQ(TexteUnicode::lignes("a\r\nb\n\nc"), (L{"a", "b", "c"}));
    EXPECT_EQ(TexteUnicode::lignes("a\vb\fc\rd"), (L{"a", "b", "c", "d"}));
    EXPECT_EQ(TexteUnicode::lignes("a\u0085b\u2028c\u2029d"), (L{"a", "b", "c", "d"}));
    // A lone 0x85 is no UTF-8 and no break.
    EXPECT_EQ(TexteUnicode::lignes("a\x85" "b"), (L{"a\x85" "b"}));
    EXPECT_EQ(TexteUnicode::lignes("\r\n\r\n"), L{});
    EXPECT_EQ(TexteUnicode::lignes("\u00A0"), L{"\u00A0"});
}

} // namespace
