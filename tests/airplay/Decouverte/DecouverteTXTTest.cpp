/*
 * Checks the parsers of TXT record values through tables pairing an input with its expected
 * result. An absent entry and an empty one are separate rows, and a failing row does not stop the
 * ones after it.
 */
#include "airplay/Decouverte/DecouverteTXT.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace AuralinAirPlay;

namespace {

using Texte = std::optional<std::string>;
// Serves in both columns: an absent input and a refused value.
constexpr auto rien = std::nullopt;

// Spaces and tabs around the number are ignored, but a newline is not. Overflow is judged on the
// value, not on the number of digits: twenty digits ending in 1 give 1, while 1 followed by
// sixteen zeros is 2^64 and is refused.
TEST(DecouverteTXT, Hexadecimal) {
    const struct {
        Texte texte;
        std::optional<std::uint64_t> attendu;
    } cas[] = {
        {rien, rien},
        {"", rien},
        {" \t ", rien},
        {"ff", 255},
        {" 0XFF\t", 255},
        {"0x", rien},
        {"0x 1", rien},
        {"00000000000000000001", 1},
        {"FFFFFFFFFFFFFFFF", UINT64_MAX},
        {"10000000000000000", rien},
        {"+1f", 0x1F},
        {"-0", 0},
        {"-1", rien},
        {"0x-1", rien},
        {"1 2", rien},
        {"12\n", rien},
        {"\n12", rien},
        {"g", rien},
        {"1g", rien},
        {"+", rien},
    };
    for (const auto& [texte, attendu] : cas)
        EXPECT_EQ(DecouverteTXT::hexadecimal(texte), attendu) << texte.value_or("(absent)");
}

// Each element stands alone: an unreadable or out-of-range one is dropped, never clamped, and the
// others keep their order and duplicates. An absent text gives an empty list.
TEST(DecouverteTXT, Entiers) {
    const struct {
        Texte texte;
        std::vector<std::int64_t> attendu;
    } cas[] = {
        {rien, {}},
        {"", {}},
        {"0, 1,,x, 2", {0, 1, 2}},
        {"0,1,1,-3,+4", {0, 1, 1, -3, 4}},
        {"\t5 ,", {5}},
        {"9223372036854775807,9223372036854775808", {INT64_MAX}},
        {"-9223372036854775808,-9223372036854775809", {INT64_MIN}},
        {"1 2,0x3,3.0,-,-0", {0}},
    };
    for (const auto& [texte, attendu] : cas)
        EXPECT_EQ(DecouverteTXT::entiers(texte), attendu) << texte.value_or("(absent)");
}

// A single number fills all 64 bits; in a pair the first is the low half and the second the high
// half, so "0x7,0x40" gives 0x4000000007. Each half must fit in 32 bits, and one bad part refuses
// the whole text, unlike entiers.
TEST(DecouverteTXT, Features) {
    const struct {
        Texte texte;
        std::optional<std::uint64_t> attendu;
    } cas[] = {
        {rien, rien},
        {"0x40", 0x40},
        {"0x7,0x40", 0x7 | (std::uint64_t{0x40} << 32)},
        {"0x5A7FFFF7,0x1E", 0x5A7FFFF7 | (std::uint64_t{0x1E} << 32)},
        {" 0x7 , 0x40 ", 0x7 | (std::uint64_t{0x40} << 32)},
        {"0xFFFFFFFF,0xFFFFFFFF", UINT64_MAX},
        {"0x7,0x40,0x1", rien},
        {"0x7,", rien},
        {",0x40", rien},
        {"0x7,0x100000000", rien},
        {"0x100000000,0x1", rien},
        {"0x100000000", 0x100000000},
        {"0x7,zz", rien},
    };
    for (const auto& [texte, attendu] : cas)
        EXPECT_EQ(DecouverteTXT::features(texte), attendu) << texte.value_or("(absent)");
}

} // namespace
