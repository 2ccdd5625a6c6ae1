/*
 * Checks the shared clock's arithmetic: durations to 44.1 kHz frames and back, frames to 32-bit
 * RTP timestamps, and both to NTP times. The tests take `instantOrigine()` and `ntpOrigine()` as
 * zero points and compare offsets from them, so no result depends on the time at which the tests
 * run. Timestamps wrap, hence a reference instant goes with those being resolved. The last test
 * counts clocks alive at once, so it needs every clock made earlier in the process to be gone.
 */
#include "airplay/Horloge/HorlogeCommune.hpp"

#include "airplay/Commun/Journal.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using Auralin::Duree;
using H = HorlogeCommune;

namespace {

// The count is a floor, not a truncation towards zero: 22675 ns is 0.99997 frame and gives 0,
// while -1 ns already lies in frame -1 and -22676 ns, just over one frame back, gives -2.
TEST(HorlogeCommune, LesDureesDevienentDesTramesArrondiesVersLeBas) {
    const std::pair<Duree, std::int64_t> cas[] = {
        {1s, 44100}, {22675ns, 0}, {22676ns, 1}, {0ns, 0}, {-1ns, -1}, {-22676ns, -2}, {-1s, -44100},
        // Far from the origin, where a naive ns × 44100 would overflow.
        {std::chrono::hours(24 * 365 * 200), std::int64_t{24} * 365 * 200 * 3600 * 44100},
    };
    for (const auto& [d, f] : cas) {
        SCOPED_TRACE(d.count());
        EXPECT_EQ(H::trames(d), f);
    }
}

TEST(HorlogeCommune, LesTramesDeviennentDesDureesArrondiesVersLeHautEtReviennentExactement) {
    const std::pair<std::int64_t, Duree> cas[] = {
        {1, 22676ns}, {44100, 1s}, {-1, -22675ns}, {0, 0ns}, {-44100, -1s}, {44101, 1s + 22676ns},
    };
    for (const auto& [f, d] : cas) {
        SCOPED_TRACE(f);
        EXPECT_EQ(H::duree(f), d);
    }
    // Rounding up one way and down the other makes the round trip exact: `duree(f)` falls less
    // than 1 ns after the true start of frame f, and a frame lasts about 22675.7 ns, so the floor
    // lands on f again.
    for (const std::int64_t f : {std::int64_t{-44101}, std::int64_t{-1}, std::int64_t{0}, std::int64_t{1},
                                 std::int64_t{44099}, std::int64_t{44100}, std::int64_t{1'000'000'000},
                                 std::int64_t{-1'000'000'007}}) {
        EXPECT_EQ(H::trames(H::duree(f)), f) << f;
    }
}

// Frame positions of the clock's answers, measured from its origin.
std::int64_t position(const H& h, Auralin::Instant a) { return H::trames(a - h.instantOrigine()); }

TEST(HorlogeCommune, HorodatagesJouesEtEnvoyesAutourDuRepliDe32Bits) {
    const H h(66150, 0xFFFFFF00);
    const auto o = h.instantOrigine();
    EXPECT_EQ(h.rtpJoue(o), 0xFFFFFF00u);
    EXPECT_EQ(h.rtpJoue(o + H::duree(256)), 0u);
    EXPECT_EQ(h.rtpJoue(o - 1ns), 0xFFFFFEFFu);
    // The timestamp to send runs one latency ahead of the one playing: 256 frames after the
    // origin, 0 is playing and 0 + 66150 goes out.
    EXPECT_EQ(h.rtpAEnvoyer(o + H::duree(256)), 66150u);

    // Just after the wrap, 0x10 is 272 frames after the origin, not 2^32 frames away.
    EXPECT_EQ(position(h, h.instant(0x10, o + H::duree(300))), 272);
}

TEST(HorlogeCommune, UnHorodatageSeResoutAuPlusPresDeLaReference) {
    const H h;
    const auto reference = h.instantOrigine() + H::duree(1000);
    constexpr std::int64_t demi = std::int64_t{1} << 31;
    // The signed distance to the reference, frame 1000, picks the turn: 2^31 - 1 frames ahead
    // stays ahead, but at exactly 2^31 the timestamp is taken as past, at 1000 - 2^31.
    const std::pair<std::uint32_t, std::int64_t> cas[] = {
        {1000, 1000},
        {1000 + static_cast<std::uint32_t>(demi - 1), 1000 + demi - 1}, // still ahead
        {1000 + static_cast<std::uint32_t>(demi), 1000 - demi},         // resolves backward
        {0, 0},
        {0xFFFFFFFF, -1}, // before the origin
    };
    for (const auto& [rtp, attendu] : cas) {
        SCOPED_TRACE(rtp);
        EXPECT_EQ(position(h, h.instant(rtp, reference)), attendu);
    }
    // A block is due on the wire `latence` frames before it plays.
    for (const std::uint32_t rtp : {1000u, 0u, 0xFFFFFFFFu, 70000u}) {
        // The difference is exact although each instant is rounded up to a nanosecond, because
        // 66150 frames are a whole 1.5 s and both roundings are the same.
        EXPECT_EQ(h.instant(rtp, reference) - h.instantEnvoi(rtp, reference), 1500ms) << rtp;
    }
}

TEST(HorlogeCommune, TempsNTPDesTramesEtDesInstants) {
    const H h(66150, 1234);
    const auto o = h.instantOrigine();
    const auto origine = h.ntpOrigine().brut;
    const std::pair<std::int64_t, std::uint64_t> cas[] = {
        {0, origine},
        {44100, origine + (std::uint64_t{1} << 32)},
        {22050, origine + (std::uint64_t{1} << 31)},
        {-1, origine - 97392}, // ceil(2^32 / 44100): the frame starts before the origin
    };
    for (const auto& [trame, brut] : cas) {
        SCOPED_TRACE(trame);
        // The cast makes frame -1 into 0xFFFFFFFF, and the unsigned sum wraps to 1233, one frame
        // before the origin's timestamp.
        EXPECT_EQ(h.ntp(1234 + static_cast<std::uint32_t>(trame), o).brut, brut);
    }
    EXPECT_EQ(h.ntp(o), h.ntpOrigine());
    EXPECT_EQ(h.ntp(o + 1500ms).brut, origine + (std::uint64_t{3} << 31));
    EXPECT_EQ(h.ntp(o - 500ms).brut, origine - (std::uint64_t{1} << 31));
}

TEST(HorlogeCommune, LaSynchroNommeLaMemeTrameQueSonTempsNTP) {
    const H h(100, 0xFFFFFFF0);
    const auto o = h.instantOrigine();
    EXPECT_EQ(h.synchro(true, o), (HorlogePaquetSynchro{true, 0xFFFFFFF0, h.ntpOrigine(), 0xFFFFFFF0 + 100}));

    // Between two frame starts, the NTP time is that of the frame's start, not of the instant itself.
    const auto p = h.synchro(false, o + H::duree(44100) + 10us);
    // The origin's 0xFFFFFFF0 is -16 modulo 2^32, so one second later the timestamp is 44100 - 16.
    // The extra 10 µs is less than a frame and changes neither field.
    EXPECT_EQ(p, (HorlogePaquetSynchro{false, 44100 - 16, h.ntpOrigine().decalee(1s), 44100 - 16 + 100}));
    EXPECT_NE(p.ntp, h.ntp(o + H::duree(44100) + 10us));
}

TEST(HorlogeCommune, AvertitQuandDeuxHorlogesViventEnMemeTemps) {
    auto journal = [](auto&& action) {
        testing::internal::CaptureStderr();
        action();
        return testing::internal::GetCapturedStderr();
    };
    std::unique_ptr<H> premiere;
    EXPECT_EQ(journal([&] { premiere = std::make_unique<H>(); }), "");
    std::unique_ptr<H> seconde;
    EXPECT_THAT(journal([&] { seconde = std::make_unique<H>(); }),
                testing::HasSubstr("[horloge] attention : 2 horloges communes vivantes en même temps ; des enceintes "
                                   "sur deux horloges ne jouent pas ensemble. Créer l'horloge une fois par groupe et "
                                   "la passer à chaque session (Horloge/LISEZMOI.md)."));
    // Destroying a clock takes it off the count: the next one is again announced as the second,
    // not the third, and the warning is given anew.
    seconde.reset();
    EXPECT_THAT(journal([&] { seconde = std::make_unique<H>(); }), testing::HasSubstr("attention : 2 horloges"));
}

} // namespace
