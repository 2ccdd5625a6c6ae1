#pragma once
// libpulse's main loop on a thread of its own, run as pa_threaded_mainloop runs one: the loop thread holds the
// lock but while it waits for the server, another thread takes it to call libpulse and waits on its condition
// for what a callback signals. Unlike pa_threaded_mainloop, the thread wakes at most 20 times a second beyond a
// burst of 32 (`CadenceReveils`): every event of the server comes in a packet of its own, and a client that
// changed its streams' properties 2,000 times a second woke each subscriber that often, at 40–90 ms of CPU a
// second for one connection on a loaded machine; held back, the thread reads all that came meanwhile in one
// wake-up, for about 2 ms a second. Only a thread about to sleep is held back, 50 ms at most and only while
// the server keeps it that busy: what is already there is read at once (libpulse reads a packet in pieces, one
// per look), what a callback asks is sent at once, and what comes meanwhile (an event, an answer to the loop's
// own requests) waits for the end of the hold-back. Nothing is held back while another thread waits for an
// answer (`attends`): a capture's set-up and teardown make a dozen requests in a row, and 50 ms on each
// doubled the program's stop while a client flooded the server.

#include "plateforme/CadenceReveils.hpp"

#include <pulse/mainloop.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct pollfd;

namespace AuralinPlateforme {

class BouclePulse {
public:
    static constexpr int rafaleReveils = 32;
    static constexpr auto intervalleReveils = std::chrono::milliseconds(50);

    explicit BouclePulse(const char* nomFil, CadenceReveils cadence = {rafaleReveils, intervalleReveils});
    // Stops the loop and joins its thread: not from the loop thread, lock not held.
    ~BouclePulse();
    BouclePulse(const BouclePulse&) = delete;
    BouclePulse& operator=(const BouclePulse&) = delete;

    // The loop's lock (recursive, as libpulse's threaded loop's), held by every callback.
    void lock() { verrou_.lock(); }
    void unlock() { verrou_.unlock(); }
    // Lock held once, off the loop thread: waits for the next `signale`, the loop holding nothing back
    // meanwhile.
    void attends();
    // Wakes every thread in `attends`.
    void signale() { condition_.notify_all(); }

    pa_mainloop_api* api() const { return pa_mainloop_get_api(boucle_); }

private:
    // Counts one more waiter and ends a hold-back under way.
    void leveRetenue();
    // The loop thread, lock not held: waits `retenue` unless a waiter comes; how long it waited.
    std::chrono::milliseconds retiens(std::chrono::milliseconds retenue);
    static int sonde(pollfd* descripteurs, unsigned long nombre, int delaiMs, void* utilisateur);

    pa_mainloop* boucle_;
    std::recursive_mutex verrou_;
    std::condition_variable_any condition_;
    // The threads in `attends`, and what ends a hold-back as one starts waiting.
    std::atomic<int> attentes_ = 0;
    std::mutex retenueVerrou_;
    std::condition_variable finRetenue_;
    // The loop thread's own.
    CadenceReveils cadence_;
    std::thread fil_;
};

} // namespace AuralinPlateforme
