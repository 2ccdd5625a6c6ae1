/*
 * Checks that two random UUIDs differ and how one is written.
 */
#include "fondation/Uuid.hpp"

#include <gtest/gtest.h>

using namespace Auralin;

namespace {

TEST(Uuid, aleatoireDeVersionQuatreEcritEnMajuscules) {
    const auto a = Uuid::aleatoire();
    const auto b = Uuid::aleatoire();
    EXPECT_NE(a, b);
    const auto texte = a.texte();
    // Fatal on failure, because the indexes below reach 23.
    ASSERT_EQ(texte.size(), 36u);
    for (std::size_t i : {8u, 13u, 18u, 23u})
        EXPECT_EQ(texte[i], '-');
    EXPECT_EQ(texte[14], '4');
    // The variant's leading bits, 10, leave only 8 to B here.
    EXPECT_NE(std::string("89AB").find(texte[19]), std::string::npos);
    EXPECT_EQ(texte.find_first_not_of("0123456789ABCDEF-"), std::string::npos);
}

} // namespace
