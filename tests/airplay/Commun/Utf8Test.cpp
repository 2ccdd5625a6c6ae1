#include "airplay/Commun/Utf8.hpp"

#include <gtest/gtest.h>

namespace AuralinAirPlay {
namespace {

// Texts are cut before a character, never inside it, and marked as cut.
TEST(Utf8, apercuCoupeAvantUnCaractere) {
    struct Cas {
        std::string texte;
        std::size_t octetsMax;
        std::string attendu;
    };
    const Cas table[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc…"},
        {"ab€d", 3, "ab…"}, // "€" is three bytes: all of it goes
        {"ab€d", 5, "ab€…"},
        {"€", 2, "…"},
        {std::string(3, '\x80') + "z", 2, "…"}, // not UTF-8: still cut, and short
        {"", 0, ""},
    };
    for (const Cas& cas : table)
        EXPECT_EQ(Utf8::apercu(cas.texte, cas.octetsMax), cas.attendu) << cas.texte;
    EXPECT_EQ(Utf8::apercu(std::string(10'000, 'x')), std::string(Utf8::longueurApercu, 'x') + "…");
}

} // namespace
} // namespace AuralinAirPlay
