/*
 * Checks how one shared secret gives separate keys to the control, event and remote-control
 * channels. Direct HKDF derivation is first compared with recorded vectors, then serves as the
 * reference for the keys that each channel receives. A channel is identified by its kind and, for
 * remote control, by a seed that ends up in the salt.
 */
#include "airplay/Appairage/AppairageSecret.hpp"
#include "airplay/Appairage/AppairageCanalChiffre.hpp"
#include "tests/airplay/Appairage/Donnees.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace AuralinAirPlay {
namespace {

using Tests::hex;
using Canal = AppairageSecret::Canal;

// Rereads hkdf.json at each call. The expected keys in that file belong to the secret stored
// beside them, so replacing one means regenerating the other.
AppairageSecret secretDeTest() {
    return AppairageSecret(CleSymetrique(hex(Tests::litDonnees("hkdf.json")["secret"])), true);
}

// Against Python's cryptography package (donnees/genere.py), including an empty salt and info.
TEST(AppairageSecret, DeriveIsHkdfSha512OverTheUtf8Texts) {
    const auto donnees = Tests::litDonnees("hkdf.json");
    const AppairageSecret secret = secretDeTest();
    for (const auto& cas : donnees["cas"]) {
        const std::string sel = cas["sel"];
        const std::string info = cas["info"];
        EXPECT_EQ(secret.derive(sel, info), CleSymetrique(hex(cas["cle"]))) << sel << " / " << info;
    }
}

// Swapped labels would still give well-formed keys, but the two ends would no longer decrypt each
// other; each direction is therefore compared with its own label.
TEST(AppairageSecret, ChannelKeysFollowTheDirectionOfEachLabel) {
    const AppairageSecret secret = secretDeTest();
    struct Cas {
        Canal canal;
        std::string sel, sortante, entrante;
    };
    // The seed is written in unsigned decimal at the end of the salt, while the two labels stay
    // the same: 42 gives "DataStream-Salt42". UINT64_MAX would come out as -1 if it passed through
    // a signed type.
    const Cas table[] = {
        {Canal::controle(), "Control-Salt", "Control-Write-Encryption-Key", "Control-Read-Encryption-Key"},
        // The event channel writes with its Read key: the speaker's point of view.
        {Canal::evenements(), "Events-Salt", "Events-Read-Encryption-Key", "Events-Write-Encryption-Key"},
        {Canal::telecommande(0), "DataStream-Salt0", "DataStream-Output-Encryption-Key",
         "DataStream-Input-Encryption-Key"},
        {Canal::telecommande(42), "DataStream-Salt42", "DataStream-Output-Encryption-Key",
         "DataStream-Input-Encryption-Key"},
        {Canal::telecommande(UINT64_MAX), "DataStream-Salt18446744073709551615",
         "DataStream-Output-Encryption-Key", "DataStream-Input-Encryption-Key"},
    };
    for (const Cas& cas : table) {
        const auto canal = secret.chiffrement(cas.canal);
        EXPECT_EQ(canal.cleSortante(), secret.derive(cas.sel, cas.sortante)) << cas.sel;
        EXPECT_EQ(canal.cleEntrante(), secret.derive(cas.sel, cas.entrante)) << cas.sel;
        EXPECT_EQ(canal.cleSortante().taille(), 32u);
        EXPECT_EQ(canal.compteurSortant(), 0u);
        EXPECT_EQ(canal.compteurEntrant(), 0u);
    }
}

TEST(AppairageSecret, EveryChannelAndDirectionHasItsOwnKey) {
    const AppairageSecret secret = secretDeTest();
    std::vector<CleSymetrique> cles;
    // Seeds 1 and 10 give salts where one is a prefix of the other. Four channels with two
    // directions make 8 keys, compared below in 28 pairs.
    for (const Canal& canal :
         {Canal::controle(), Canal::evenements(), Canal::telecommande(1), Canal::telecommande(10)}) {
        const auto chiffre = secret.chiffrement(canal);
        cles.push_back(chiffre.cleSortante());
        cles.push_back(chiffre.cleEntrante());
    }
    for (std::size_t i = 0; i < cles.size(); ++i)
        for (std::size_t j = i + 1; j < cles.size(); ++j)
            EXPECT_FALSE(cles[i] == cles[j]) << i << ", " << j;
}

TEST(AppairageSecret, ChannelsCompareAndHashByCaseAndSeed) {
    EXPECT_EQ(Canal::telecommande(7), Canal::telecommande(7));
    EXPECT_NE(Canal::telecommande(7), Canal::telecommande(8));
    EXPECT_NE(Canal::controle(), Canal::evenements());
    // telecommande(0) appears twice, so five entries leave four; this needs equal channels to have
    // equal hashes.
    const std::unordered_set<Canal> canaux{Canal::controle(), Canal::evenements(), Canal::telecommande(0),
                                           Canal::telecommande(1), Canal::telecommande(0)};
    EXPECT_EQ(canaux.size(), 4u);
}

} // namespace
} // namespace AuralinAirPlay
