// The session's silence primer on virtual time: how many blocks, which timestamps, which marker, which
// payload, and where the music may start after it.

#include "tests/airplay/Raop/BancSession.hpp"
#include "tests/airplay/Raop/EnregistreurUDP.hpp"

#include "airplay/Raop/RaopTrameALAC.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace AuralinAirPlay;
using namespace AuralinAirPlay::Tests;
using namespace std::chrono_literals;

namespace {

// Both cases run the same primer, one with compressed frames and a marker bit, the other with raw
// frames and no marker, so the block count and timestamps must hold whatever the frame format.
TEST(RaopSessionAmorce, BlocsDeSilenceDepuisLeDepartRTPPendantLaDureeDeLAmorce) {
    struct Cas {
        const char* nom;
        RaopTrames trames;
        bool marqueur;
    };
    for (const auto& c : {Cas{"compressées, marquées", RaopTrames::compressees, true},
                          Cas{"brutes", RaopTrames::brutes, false}}) {
        SCOPED_TRACE(c.nom);
        auto reglages = RaopReglages::nousAvecTemoin({RaopEcartTemoin::volume});
        reglages.trames = c.trames;
        reglages.marqueur = c.marqueur;
        // Without this setting departContigu() gives no value, and the end of the silence could
        // not be compared below.
        reglages.jonctionContigue = true;
        BancSession banc(reglages);
        EnregistreurUDP udp(banc.temps.executeur());
        banc.enceinte.regle("SETUP", BancSession::Consigne::reponse()
                                         .avecEntete("Transport", udp.transport())
                                         .avecEntete("Session", "1A2B"));
        banc.temps.execute([&]() -> asio::awaitable<void> {
            co_await banc.session->ouvre();
            const auto bilan = co_await banc.session->bilan();
            const auto& progression = bilan.progressions.at(0);
            // The progress text holds RTP timestamps separated by slashes; what precedes the first
            // slash is the start, so "1000/1000/1000" gives 1000.
            const auto depart = static_cast<std::uint32_t>(std::stoul(progression.substr(0, progression.find('/'))));
            // 1.73 s of 352-frame blocks: the 217th is due at 1.724 s, the 218th at 1.732 s.
            constexpr std::uint32_t blocs = 217;
            EXPECT_EQ(bilan.audio.silences, blocs);
            const auto contigu = co_await banc.session->departContigu();
            // The music may start right after the last silent block: 217 * 352 = 76384 frames past
            // the RTP start, modulo 2^32.
            EXPECT_EQ(contigu, depart + blocs * 352);
            const auto amorce = std::ranges::find(bilan.etapes, std::string("amorce de silence"), &RaopEtape::nom);
            EXPECT_NE(amorce, bilan.etapes.end());
            if (amorce != bilan.etapes.end()) {
                EXPECT_EQ(amorce->duree, 1730ms);
            }

            const auto audio = udp.datagrammes(EnregistreurUDP::Canal::audio);
            EXPECT_EQ(audio.size(), blocs);
            // EXPECT does not stop the coroutine, and gtest's ASSERT macros use a plain return
            // that a coroutine refuses; this guard keeps the indexing below in range.
            if (audio.size() != blocs) co_return;
            const auto premiereSequence = audio[0].mot16(2);
            for (std::uint32_t i = 0; i < blocs; ++i) {
                const auto& paquet = audio[i];
                // 0xE0 is 0x60 with the top bit, the RTP marker, set; only the first block may
                // carry it.
                EXPECT_EQ(paquet.donnee.at(1), i == 0 && c.marqueur ? 0xE0 : 0x60) << i;
                // The cast wraps the 16-bit sequence number, so 65535 is followed by 0.
                EXPECT_EQ(paquet.mot16(2), static_cast<std::uint16_t>(premiereSequence + i));
                EXPECT_EQ(paquet.mot32(4), depart + i * 352) << i;
                EXPECT_EQ(paquet.mot32(8), banc.session->identifiant());
            }
            if (c.trames == RaopTrames::brutes) {
                // The payload follows the 12-byte RTP header; 1408 zero bytes are 352 frames of
                // two 16-bit channels.
                const Octets charge(audio[0].donnee.begin() + 12, audio[0].donnee.end());
                EXPECT_EQ(charge, *RaopTrameALAC::nonCompressee(Octets(1408, 0)));
            }
        }());
    }
}

} // namespace
