// The ring with a real writer thread and a real reader, as the capture and the pump use it. Run under
// ThreadSanitizer too (the "concurrence" label): a missing ordering shows there as a race report.

#include "airplay/Groupe/GroupeTamponTempsReel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

using namespace AuralinAirPlay;
using T = GroupeTamponTempsReel;

namespace {

constexpr std::int64_t totalImages = 4'000'000;

// Frame k of the stream is {k, -k}, exact in a float for every k below 2^24.
void remplis(std::vector<float>& v, std::int64_t premier, std::int64_t n) {
    v.resize(static_cast<std::size_t>(n * 2));
    for (std::int64_t k = 0; k < n; ++k) {
        v[static_cast<std::size_t>(2 * k)] = static_cast<float>(premier + k);
        v[static_cast<std::size_t>(2 * k + 1)] = -static_cast<float>(premier + k);
    }
}

TEST(GroupeTamponTempsReelConcurrence, UnEcrivainEtUnLecteurSeRelaientSansPerteNiDesordre) {
    T tampon;
    tampon.prepare(2);

    // The writer offers its stream in uneven pieces and offers again what was refused; the reader takes
    // uneven pieces too, so that both sides cross the end of the storage at every place.
    std::thread ecrivain([&] {
        std::minstd_rand alea(1);
        std::vector<float> morceau;
        std::int64_t suivante = 0;
        while (suivante < totalImages) {
            const std::int64_t n = std::min<std::int64_t>(1 + alea() % 2000, totalImages - suivante);
            remplis(morceau, suivante, n);
            suivante += tampon.ecrit(morceau.data(), n);
        }
    });

    std::minstd_rand alea(2);
    std::vector<float> recu(4096 * 2);
    std::int64_t attendue = 0;
    std::int64_t fautes = 0;
    while (attendue < totalImages) {
        const auto n = tampon.lis(recu.data(), 1 + static_cast<std::int64_t>(alea() % 4096));
        for (std::int64_t k = 0; k < n; ++k, ++attendue) {
            const auto i = static_cast<std::size_t>(2 * k);
            fautes += recu[i] != static_cast<float>(attendue) || recu[i + 1] != -static_cast<float>(attendue);
        }
        if (n == 0) std::this_thread::yield();
    }
    ecrivain.join();

    EXPECT_EQ(fautes, 0);
    EXPECT_EQ(tampon.imagesEcrites(), totalImages);
    EXPECT_EQ(tampon.disponibles(), 0);
}

// The engine's commands race a writer that never stops: whatever their order, the writer is never held, the
// counts keep their bounds, and every frame read after a `prepare` is a whole frame written after it.
TEST(GroupeTamponTempsReelConcurrence, LesCommandesCroisentUnEcrivainSansJamaisLeRetenir) {
    T tampon;
    std::atomic<bool> fin{false};
    std::atomic<std::int64_t> ecritures{0};
    std::thread ecrivain([&] {
        std::vector<float> morceau(512 * 2);
        while (!fin.load(std::memory_order_relaxed)) {
            // Written as frames of one and of two channels alike: every sample of a frame is 1.
            std::fill(morceau.begin(), morceau.end(), 1.0F);
            tampon.ecrit(morceau.data(), 256);
            ecritures.fetch_add(1, std::memory_order_relaxed);
        }
    });

    // The commands must cross a writer that runs: on a busy machine its thread may start only after they end.
    while (ecritures.load(std::memory_order_relaxed) == 0)
        std::this_thread::yield();

    std::vector<float> recu(512 * 2);
    std::int64_t fautes = 0;
    for (int tour = 0; tour < 2000; ++tour) {
        const std::int64_t canaux = 1 + tour % 2;
        tampon.prepare(canaux);
        if (tour % 3 == 0) tampon.jetteTout(true);
        if (tour % 5 == 0) tampon.jetteTout(false);
        for (int lecture = 0; lecture < 4; ++lecture) {
            const auto n = tampon.lis(recu.data(), 512);
            fautes += std::count_if(recu.begin(), recu.begin() + n * canaux, [](float x) { return x != 1.0F; });
            std::fill(recu.begin(), recu.end(), 0.0F);
        }
        fautes += tampon.disponibles() < 0 || tampon.disponibles() > T::capaciteImages;
        if (tour % 7 == 0) tampon.ferme();
    }
    fin.store(true);
    ecrivain.join();

    EXPECT_EQ(fautes, 0);
    EXPECT_GT(ecritures.load(), 0);
}

} // namespace
