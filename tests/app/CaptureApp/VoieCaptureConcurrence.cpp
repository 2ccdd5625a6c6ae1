// The capture's counters read by another thread while the audio thread records stop after stop. Run under
// ThreadSanitizer too (the "concurrence" label).

#include "app/CaptureApp/VoieCapture.hpp"

#include "tests/commun/EnvoiAudioEnregistreur.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace Auralin;
using namespace std::chrono_literals;

namespace {

constexpr std::int64_t runs = 200'000;

// Every run comes a second after the one before, on virtual time that the writer moves: each stop lasts
// exactly a second, so a snapshot is whole only if its stops' duration is its count of seconds, and the
// rooms' silence half of that. A snapshot taken while a stop's duration is written and its count not yet (or
// the clock read after runs that came since) breaks that, by half a second of silence or more.
TEST(VoieCaptureConcurrence, UnInstantaneNeCompteJamaisLaDureeDUnArretSansLui) {
    AuralinTests::TempsVirtuel temps(AuralinTests::TempsVirtuel::Dehors::aucun);
    auto envoi = std::make_shared<AuralinTests::EnvoiAudioEnregistreur>(runs);
    VoieCapture voie(envoi);
    voie.regleFormat(2, 48000);
    const std::vector<float> image(2, 0.25f);
    voie.recois(image.data(), image.size() * 4);

    std::atomic<bool> fini = false;
    std::int64_t lectures = 0, dechires = 0;
    std::thread lecteur([&] {
        while (!fini.load(std::memory_order_acquire)) {
            const auto c = voie.compteurs(48000);
            ++lectures;
            const bool entier = c.dureeArrets == c.arretsEnregistrement * Duree(1s) &&
                                c.imagesSansEnregistrement == c.arretsEnregistrement * 24000;
            if (!entier && ++dechires <= 3)
                ADD_FAILURE() << c.arretsEnregistrement << " arrêt(s) pour "
                              << std::chrono::duration<double>(c.dureeArrets).count() << " s, "
                              << c.imagesSansEnregistrement << " images de silence";
        }
    });
    for (std::int64_t i = 1; i < runs; ++i) {
        temps.saute(1s);
        voie.recois(image.data(), image.size() * 4);
    }
    fini.store(true, std::memory_order_release);
    lecteur.join();

    EXPECT_EQ(dechires, 0) << "sur " << lectures << " lectures";
    const auto c = voie.compteurs(48000);
    EXPECT_EQ(c.arretsEnregistrement, runs - 1);
    EXPECT_EQ(c.imagesEcrites, runs);
}

} // namespace
