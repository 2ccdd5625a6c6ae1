// The factory: which protocol each device gets, with which settings and role, and which speakers it refuses.

#include "airplay/Groupe/GroupeSorties.hpp"

#include "tests/airplay/Groupe/BancSortie.hpp"

#include <gtest/gtest.h>

using namespace AuralinAirPlay;
using namespace AuralinTests;

namespace {

// "AirPlay 2", or "RAOP" with auth-setup as chosen; or the error code.
std::string choix(const DecouverteAppareil& appareil) {
    // Only `ErreurAirPlay` becomes a string here. An empty result would make `at(0)` throw
    // `std::out_of_range`, which goes past the catch and fails the test instead of passing for a
    // protocol.
    try {
        const auto sorties = groupeSorties(enceinteDeTest({appareil}), AudioEncodage::alac);
        if (const auto raop = std::dynamic_pointer_cast<GroupeSortieRaop>(sorties.at(0)))
            return raop->reglages().authSetup ? "RAOP auth-setup" : "RAOP";
        // An AirPlay 2 output keeps the encoding the group was asked for, whereas a RAOP output
        // reports PCM even when ALAC was asked.
        EXPECT_EQ(sorties.at(0)->encodage(), AudioEncodage::alac);
        return "AirPlay 2";
    } catch (const ErreurAirPlay& e) {
        return e.code();
    }
}

TEST(GroupeSorties, LeProtocoleDeChaqueAppareil) {
    struct Cas {
        TexteTXT txtRaop;
        TexteTXT txtAirPlay;
        std::string attendu;
    };
    // The first two rows differ in `et`: "0,4" leads to auth-setup and "0" to plain RAOP. In the
    // next rows one change to the first is enough to leave RAOP: an Apple model in either record,
    // a `cn` list without 1, or no `et` at all.
    const Cas cas[] = {
        // A device that is not an Apple product and takes unencrypted ALAC is fed over AirPlay 1.
        {{{"et", "0,4"}, {"cn", "0,1"}, {"am", "Shairport"}}, {}, "RAOP auth-setup"},
        {{{"et", "0"}, {"cn", "1"}}, {}, "RAOP"},
        {{{"et", "0,4"}, {"cn", "0,1"}, {"am", "AudioAccessory5,1"}}, {}, "AirPlay 2"},
        {{{"et", "0,4"}, {"cn", "0,1"}}, {{"model", "AppleTV6,2"}}, "AirPlay 2"},
        {{{"et", "0,4"}, {"cn", "0,2"}}, {}, "AirPlay 2"},
        {{{"cn", "0,1"}}, {}, "AirPlay 2"},
        {{}, {}, "AirPlay 2"},
        // Access comes first.
        {{{"et", "1"}, {"cn", "1"}}, {}, ErreurAirPlay::nonPrisEnCharge(RaisonNonPriseEnCharge::chiffrementRSA).code()},
        {{{"et", "0"}, {"cn", "1"}, {"pw", "true"}}, {}, ErreurAirPlay::motDePasseRequis().code()},
        {{}, {{"flags", "0x8"}}, ErreurAirPlay::codeRequis().code()},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(choix(appareilDeTest(c.txtRaop, c.txtAirPlay)), c.attendu)
            << testing::PrintToString(c.txtRaop) << " " << testing::PrintToString(c.txtAirPlay);
    }
}

TEST(GroupeSorties, UneSortieRaopPrendLesReglagesDonnesSaufAuthSetup) {
    RaopReglages raop(RaopTrames::brutes, true, true);
    raop.progression = RaopProgression::aucune;
    const auto sorties = groupeSorties(enceinteDeTest({appareilDeTest({{"et", "0"}, {"cn", "1"}})}), AudioEncodage::alac, raop);
    const auto sortie = std::dynamic_pointer_cast<GroupeSortieRaop>(sorties.at(0));
    ASSERT_TRUE(sortie);
    // auth-setup follows the device's own record: `et` is "0" here, so it is off, as in the second
    // row of the table above.
    EXPECT_FALSE(sortie->reglages().authSetup);
    EXPECT_TRUE(sortie->reglages().marqueur);
    EXPECT_EQ(sortie->reglages().progression, RaopProgression::aucune);
    EXPECT_EQ(sortie->encodage(), AudioEncodage::pcm);
}

TEST(GroupeSorties, LesRolesSuiventLaPaireEtLOrdre) {
    const auto a = appareilDeTest({}, {}, "A");
    const auto b = appareilDeTest({}, {}, "B");
    const auto c = appareilDeTest({}, {}, "C");
    struct Cas {
        DecouverteEnceinte enceinte;
        std::vector<GroupeRole> roles;
    };
    // A pair gives its roles by position, the first device leading. A pair with a single device is
    // played as a lone speaker, and several devices that are not a pair are each on their own.
    const Cas cas[] = {
        {enceinteDeTest({a, b}, GenreEnceinte::paireStereo), {GroupeRole::chefDePaire, GroupeRole::membreDePaire}},
        {enceinteDeTest({a}, GenreEnceinte::paireStereo), {GroupeRole::seule}},
        {enceinteDeTest({a, b, c}, GenreEnceinte::homePod), {GroupeRole::seule, GroupeRole::seule, GroupeRole::seule}},
    };
    asio::io_context io;
    for (const auto& c : cas) {
        const auto sorties = groupeSorties(c.enceinte, AudioEncodage::pcm);
        // Fatal, because the loop below indexes `roles` by the position of the output.
        ASSERT_EQ(sorties.size(), c.roles.size());
        for (std::size_t i = 0; i < sorties.size(); ++i) {
            // The coroutine reads its captures through a temporary closure that dies with this
            // statement, so `execute` has to run it to its end before returning. Its checks are
            // EXPECT ones because ASSERT expands to a plain `return`, which a coroutine may not
            // contain.
            execute(io, [&]() -> asio::awaitable<void> {
                const auto bilan = co_await sorties[i]->bilan();
                EXPECT_EQ(bilan.role, c.roles[i]) << i;
                EXPECT_EQ(bilan.nom, c.enceinte.appareils[i].nomService);
            }());
            // In a pair the leader alone drives the volume.
            EXPECT_EQ(sorties[i]->piloteVolume(), c.roles[i] != GroupeRole::membreDePaire);
            EXPECT_EQ(sorties[i]->id(), c.enceinte.appareils[i].identifiant);
        }
    }
}

TEST(GroupeSorties, UnSeulAppareilRefuseFaitEchouerToute) {
    const auto ouvert = appareilDeTest({}, {}, "A");
    const auto protege = appareilDeTest({{"pw", "true"}}, {}, "B");
    try {
        // The open device comes first, so the refusal has to come from the second one and still
        // fail the whole call.
        groupeSorties(enceinteDeTest({ouvert, protege}, GenreEnceinte::paireStereo), AudioEncodage::pcm);
        ADD_FAILURE() << "accepted";
    } catch (const ErreurAirPlay& e) {
        EXPECT_EQ(e, ErreurAirPlay::motDePasseRequis());
    }
    try {
        // A speaker without devices is an error too, not an empty list.
        groupeSorties(enceinteDeTest({}), AudioEncodage::pcm);
        ADD_FAILURE() << "accepted";
    } catch (const ErreurAirPlay& e) {
        EXPECT_EQ(e, ErreurAirPlay::introuvable());
    }
}

} // namespace
