/*
 * Checks the ring's rules for storing, refusing, discarding, counting and wrapping, mostly from a
 * single thread so that each result is exact. A test opens the ring with `prepare`, writes
 * numbered frames, then compares what comes back and the three counters with what it expects.
 * Capacity and counters are in frames, while buffers hold interleaved floats, hence the
 * multiplications by the channel count. The last test alone needs threads: it freezes a writer in
 * the middle of its copy to show that `prepare` waits for it.
 */
#include "airplay/Groupe/GroupeTamponTempsReel.hpp"

#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <future>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using T = GroupeTamponTempsReel;

namespace {

// `images` frames of `canaux` samples; sample c of frame k is premier + k + c / 10, so that a frame out of
// place or a channel swapped shows.
std::vector<float> images(std::int64_t premier, std::int64_t images, std::int64_t canaux) {
    // For example, two frames of two channels from 7 give 7, 7.1, 8, 8.1.
    std::vector<float> v;
    for (std::int64_t k = 0; k < images; ++k)
        for (std::int64_t c = 0; c < canaux; ++c)
            v.push_back(static_cast<float>(premier + k) + static_cast<float>(c) / 10);
    return v;
}

// The -1 filling never occurs in a frame, so a sample counted as read but not copied shows. The
// result is cut to the frames really read: asking for 352 stereo frames when 200 wait gives 400
// floats. `canaux` must be the count last given to `prepare`, since it sizes the buffer the ring
// writes into.
std::vector<float> lis(T& tampon, std::int64_t n, std::int64_t canaux) {
    std::vector<float> v(static_cast<std::size_t>(n * canaux), -1.0F);
    v.resize(static_cast<std::size_t>(tampon.lis(v.data(), n) * canaux));
    return v;
}

// `disponibles` falls as frames are read or skipped, while `ecrites` keeps growing until the next
// `prepare`. The three are read one after another, so they agree only while no other thread
// writes.
struct Compteurs {
    std::int64_t disponibles, ecrites, perdues;
    friend bool operator==(const Compteurs&, const Compteurs&) = default;
};
Compteurs compteurs(const T& t) { return {t.disponibles(), t.imagesEcrites(), t.imagesPerdues()}; }

TEST(GroupeTamponTempsReel, RefuseToutAvantLePremierPrepareEtApresFerme) {
    T tampon;
    const auto bloc = images(0, 352, 2);
    // Refused frames count as lost only when an open ring lacks room, not when it is unprepared or
    // closed.
    EXPECT_EQ(tampon.ecrit(bloc.data(), 352), 0);
    EXPECT_EQ(compteurs(tampon), (Compteurs{0, 0, 0}));

    tampon.prepare(2);
    EXPECT_EQ(tampon.ecrit(bloc.data(), 352), 352);
    tampon.ferme();
    EXPECT_EQ(tampon.ecrit(bloc.data(), 352), 0);
    EXPECT_EQ(compteurs(tampon), (Compteurs{352, 352, 0})) << "a closed ring counts nothing";
    EXPECT_EQ(lis(tampon, 352, 2), bloc) << "what was stored before the close stays readable";
}

TEST(GroupeTamponTempsReel, UneEcritureVideOuNegativeNeFaitRien) {
    T tampon;
    tampon.prepare(2);
    for (const std::int64_t n : {0, -1, -352}) {
        // The null source shows that nothing is read from it when the count is not positive.
        EXPECT_EQ(tampon.ecrit(nullptr, n), 0) << n;
    }
    EXPECT_EQ(compteurs(tampon), (Compteurs{0, 0, 0}));
}

TEST(GroupeTamponTempsReel, EnModeJetteToutEstPrisEtRienNEstGarde) {
    T tampon;
    tampon.prepare(2);
    const auto bloc = images(0, 352, 2);
    tampon.jetteTout(true);
    // The writer is told that all was taken, so it sees no refusal, yet neither the written nor
    // the lost count moves.
    EXPECT_EQ(tampon.ecrit(bloc.data(), 352), 352);
    EXPECT_EQ(compteurs(tampon), (Compteurs{0, 0, 0}));
    tampon.jetteTout(false);
    EXPECT_EQ(tampon.ecrit(bloc.data(), 352), 352);
    EXPECT_EQ(compteurs(tampon), (Compteurs{352, 352, 0}));
}

// A write of `offertes` frames into a ring that has room for `libres` more.
struct CasPlace {
    const char* nom;
    std::int64_t libres;
    std::int64_t offertes;
    // What `ecrit` must return; the rest of `offertes` goes to the lost count.
    std::int64_t prises;
};

TEST(GroupeTamponTempsReel, UneEcritureQuiNeTientPasEstGardeeEnPartieEtLeResteCompteCommePerdu) {
    const CasPlace cas[] = {
        {"tout tient", 352, 352, 352},
        {"100 places pour 352", 100, 352, 100},
        {"plein", 0, 352, 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        for (const std::int64_t canaux : {1, 2}) {
            SCOPED_TRACE(canaux);
            T tampon;
            tampon.prepare(canaux);
            // Fills the ring until exactly `libres` slots remain; the capacity is the same number
            // of frames for one channel as for two.
            const std::int64_t deja = T::capaciteImages - c.libres;
            const auto remplissage = images(0, deja, canaux);
            ASSERT_EQ(tampon.ecrit(remplissage.data(), deja), deja);
            const auto bloc = images(deja, c.offertes, canaux);
            EXPECT_EQ(tampon.ecrit(bloc.data(), c.offertes), c.prises);
            // With 100 slots for 352 frames, 100 are stored and 252 lost, and the ring is then
            // exactly full.
            EXPECT_EQ(compteurs(tampon), (Compteurs{deja + c.prises, deja + c.prises, c.offertes - c.prises}));
            // Everything stored comes back in order: the filling, then the first frames of the write.
            tampon.saute(deja);
            EXPECT_EQ(lis(tampon, c.offertes, canaux),
                      std::vector<float>(bloc.begin(), bloc.begin() + c.prises * canaux));
        }
    }
}

TEST(GroupeTamponTempsReel, UneEcritureQuiPasseLaFinDuStockageRevientContigueEtDansLOrdre) {
    for (const std::int64_t canaux : {1, 2}) {
        SCOPED_TRACE(canaux);
        T tampon;
        tampon.prepare(canaux);
        // Bring the indices to 100 slots before the end of the storage, the ring empty.
        const std::int64_t avance = T::capaciteImages - 100;
        const auto remplissage = images(0, avance, canaux);
        ASSERT_EQ(tampon.ecrit(remplissage.data(), avance), avance);
        tampon.saute(avance);

        // 100 frames go to the end of the storage and 252 to its start. Numbering from 7 makes
        // stale data show: the first slot must now hold frame 107, where the filling had left
        // frame 0.
        const auto bloc = images(7, 352, canaux);
        EXPECT_EQ(tampon.ecrit(bloc.data(), 352), 352);
        EXPECT_EQ(lis(tampon, 352, canaux), bloc);
        // And the wrapped part lies at the start of the storage: the next write goes right after it.
        const auto suite = images(359, 10, canaux);
        EXPECT_EQ(tampon.ecrit(suite.data(), 10), 10);
        EXPECT_EQ(lis(tampon, 10, canaux), suite);
    }
}

TEST(GroupeTamponTempsReel, LireOuSauterPlusQueCeQuiAttendNePrendQueCeQuiAttend) {
    T tampon;
    tampon.prepare(2);
    const auto bloc = images(0, 300, 2);
    ASSERT_EQ(tampon.ecrit(bloc.data(), 300), 300);

    tampon.saute(0);
    tampon.saute(-5);
    EXPECT_EQ(tampon.disponibles(), 300);
    tampon.saute(100);
    EXPECT_EQ(tampon.disponibles(), 200);
    // 200 stereo frames remain after the skip, from frame 100 on, which is float 200 of the block.
    EXPECT_EQ(lis(tampon, 352, 2), std::vector<float>(bloc.begin() + 200, bloc.end()));
    EXPECT_EQ(lis(tampon, 352, 2), std::vector<float>{});
    EXPECT_EQ(tampon.ecrit(bloc.data(), 300), 300);
    // Skipping stops at the last frame written; going past it would make the available count
    // negative.
    tampon.saute(1000);
    EXPECT_EQ(tampon.disponibles(), 0);
    std::vector<float> rien(4);
    EXPECT_EQ(tampon.lis(rien.data(), 0), 0);
    EXPECT_EQ(compteurs(tampon), (Compteurs{0, 600, 0}));
}

TEST(GroupeTamponTempsReel, PrepareVideLesCompteursEtChangeLeNombreDeCanaux) {
    T tampon;
    tampon.prepare(2);
    const auto stereo = images(0, T::capaciteImages, 2);
    ASSERT_EQ(tampon.ecrit(stereo.data(), T::capaciteImages), T::capaciteImages);
    // Makes the lost count 352, so that the zeros after the next `prepare` prove a reset of all
    // three counters.
    EXPECT_EQ(tampon.ecrit(stereo.data(), 352), 0);
    tampon.jetteTout(true);

    tampon.prepare(1);
    EXPECT_EQ(compteurs(tampon), (Compteurs{0, 0, 0}));
    // Discard mode is off and a frame is now one float: the whole capacity fits again.
    const auto mono = images(0, T::capaciteImages, 1);
    // Discard mode would return the same number; reading the frames back is what proves that they
    // were stored.
    EXPECT_EQ(tampon.ecrit(mono.data(), T::capaciteImages), T::capaciteImages);
    EXPECT_EQ(lis(tampon, T::capaciteImages, 1), mono);
}

TEST(GroupeTamponTempsReel, PrepareRefuseUnNombreDeCanauxQueLeStockageNeTientPas) {
    T tampon;
    tampon.prepare(2);
    const auto bloc = images(0, 10, 2);
    ASSERT_EQ(tampon.ecrit(bloc.data(), 10), 10);
    // The refusal must come before any change: the 10 frames already stored, the two channels and
    // the open state all survive it, so 20 frames, or 40 floats, can be read at the end.
    for (const std::int64_t canaux : {0, 3, -1}) {
        EXPECT_THROW(tampon.prepare(canaux), ErreurAirPlay) << canaux;
    }
    EXPECT_EQ(tampon.ecrit(bloc.data(), 10), 10) << "the ring stays open as it was";
    EXPECT_EQ(lis(tampon, 20, 2).size(), 40U);
}

// A writer held inside its copy: its source lies on a page that cannot be read, and the fault handler keeps
// the thread there until the test lets it go, then makes the page readable so that the copy resumes.
std::atomic<bool> ecrivainArrete{false};
// These are globals because a signal handler receives no argument of the test's own. The page and
// its size are set before the handler is installed.
std::atomic<bool> ecrivainLibere{false};
void* pageBloquee = nullptr;
long taillePage = 0;

// Runs on the thread that faulted, so spinning here keeps the writer inside `ecrit`. On return the
// faulting read is tried again and succeeds, the page being readable by then. It spins on an
// atomic because a mutex or condition variable may not be used in a signal handler.
void retiensLEcrivain(int, siginfo_t*, void*) {
    ecrivainArrete.store(true);
    while (!ecrivainLibere.load()) {
    }
    ::mprotect(pageBloquee, static_cast<std::size_t>(taillePage), PROT_READ | PROT_WRITE);
}

TEST(GroupeTamponTempsReel, PrepareAttendQueLEcritureEnCoursSoitFinie) {
    taillePage = ::sysconf(_SC_PAGESIZE);
    pageBloquee = ::mmap(nullptr, static_cast<std::size_t>(taillePage), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pageBloquee, MAP_FAILED);
    ::mprotect(pageBloquee, static_cast<std::size_t>(taillePage), PROT_NONE);
    struct sigaction action {}, ancienne{};
    action.sa_sigaction = retiensLEcrivain;
    action.sa_flags = SA_SIGINFO;
    ASSERT_EQ(::sigaction(SIGSEGV, &action, &ancienne), 0);

    T tampon;
    tampon.prepare(2);
    // A real thread is required: a deferred task would start only at `get()`, and the wait below
    // would never end. The 100 stereo frames take 800 bytes, within the page.
    auto ecriture = std::async(std::launch::async, [&] {
        return tampon.ecrit(static_cast<const float*>(pageBloquee), 100);
    });
    // `prepare` must start only once the writer is inside its copy, otherwise it could finish
    // first and leave nothing to wait for.
    while (!ecrivainArrete.load())
        std::this_thread::yield();

    auto preparation = std::async(std::launch::async, [&] { tampon.prepare(1); });
    EXPECT_EQ(preparation.wait_for(50ms), std::future_status::timeout) << "prepare went past the writer";
    ecrivainLibere.store(true);
    EXPECT_EQ(ecriture.get(), 100) << "the write finishes under the old setting";
    // Both threads must be done before the old handler returns and the page is unmapped.
    preparation.get();

    ::sigaction(SIGSEGV, &ancienne, nullptr);
    ::munmap(pageBloquee, static_cast<std::size_t>(taillePage));
    // `prepare` took effect after the write, so the 100 frames it stored are gone from the
    // counters.
    EXPECT_EQ(compteurs(tampon), (Compteurs{0, 0, 0}));
    const auto mono = images(0, 3, 1);
    EXPECT_EQ(tampon.ecrit(mono.data(), 3), 3);
    EXPECT_EQ(lis(tampon, 3, 1), mono);
}

} // namespace
