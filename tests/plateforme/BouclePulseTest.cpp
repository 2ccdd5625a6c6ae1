#include "plateforme/BouclePulse.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace AuralinPlateforme;

namespace {

// A pipe whose bytes wake the loop, one wake-up each, as a server's events do.
struct Reveils {
    int tube[2] = {-1, -1};
    std::atomic<int> lus = 0;

    Reveils() { EXPECT_EQ(::pipe2(tube, O_NONBLOCK | O_CLOEXEC), 0); }
    ~Reveils() {
        ::close(tube[0]);
        ::close(tube[1]);
    }
    static void lis(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* utilisateur) {
        char octet;
        while (::read(fd, &octet, 1) == 1)
            ++static_cast<Reveils*>(utilisateur)->lus;
    }
};

} // namespace

// Once its burst is spent, the loop holds its next wake-up back, here for an hour: a thread that waits for an
// answer meanwhile must not wait for that hour (the test would hang until its time-out), nor must the loop's
// end.
TEST(BouclePulse, uneAttenteDUneReponseLeveLaRetenue) {
    BouclePulse boucle("essai-boucle", CadenceReveils(1, std::chrono::hours(1)));
    Reveils reveils;
    pa_io_event* lecture = nullptr;
    {
        std::lock_guard verrou(boucle);
        lecture = boucle.api()->io_new(boucle.api(), reveils.tube[0], PA_IO_EVENT_INPUT, &Reveils::lis, &reveils);
    }
    ASSERT_EQ(::write(reveils.tube[1], "x", 1), 1);
    while (reveils.lus.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop is now held back; a request from this thread, answered on the loop thread, must come through.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    struct Reponse {
        BouclePulse* boucle;
        bool venue = false;
    } reponse{&boucle};
    std::lock_guard verrou(boucle);
    boucle.api()->defer_new(
        boucle.api(),
        [](pa_mainloop_api* api, pa_defer_event* evenement, void* utilisateur) {
            auto& r = *static_cast<Reponse*>(utilisateur);
            r.venue = true;
            r.boucle->signale();
            api->defer_free(evenement);
        },
        &reponse);
    while (!reponse.venue)
        boucle.attends();
    boucle.api()->io_free(lecture);
}
