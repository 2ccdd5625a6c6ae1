// The pulse loop's thread, driven by a pipe as the server's events drive it: how often it wakes under a flood
// of them, and that nothing waits for its hold-back while another thread waits for an answer or the loop
// ends. Its thread is watched through /proc: the system call it sleeps in, and how often it has slept.

#include "plateforme/BouclePulse.hpp"
#include "tests/commun/FilsDuProcessus.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

using namespace AuralinPlateforme;
using namespace std::chrono_literals;

namespace {

// A pipe whose bytes wake the loop as a server's events do: each wake-up reads all that came.
struct Reveils {
    int tube[2] = {-1, -1};
    std::atomic<int> lus = 0;

    Reveils() { EXPECT_EQ(::pipe2(tube, O_NONBLOCK | O_CLOEXEC), 0); }
    ~Reveils() {
        ::close(tube[0]);
        ::close(tube[1]);
    }
    void ecris() { EXPECT_EQ(::write(tube[1], "x", 1), 1); }
    static void lis(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* utilisateur) {
        char octet;
        while (::read(fd, &octet, 1) == 1)
            ++static_cast<Reveils*>(utilisateur)->lus;
    }
};

// A loop (with the program's cadence unless told another) that watches the pipe, and its thread.
struct BoucleEssai {
    Reveils reveils;
    std::unique_ptr<BouclePulse> boucle;
    pid_t fil = 0;

    explicit BoucleEssai(std::optional<CadenceReveils> cadence = std::nullopt) {
        const auto avant = AuralinTests::filsDuProcessus();
        boucle = cadence ? std::make_unique<BouclePulse>("essai-boucle", *cadence)
                         : std::make_unique<BouclePulse>("essai-boucle");
        const auto nes = AuralinTests::filsNesDepuis(avant);
        EXPECT_EQ(nes.size(), 1u);
        if (!nes.empty()) fil = nes.front();
        std::lock_guard verrou(*boucle);
        boucle->api()->io_new(boucle->api(), reveils.tube[0], PA_IO_EVENT_INPUT, &Reveils::lis, &reveils);
    }

    // Wakes the loop until it holds back. Held back, its thread sleeps on a futex, in the hold-back's wait
    // (no one else holds a lock it takes meanwhile); otherwise it sleeps in poll. Whether it did within 30 s.
    bool retenue() {
        const auto fin = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < fin) {
            const auto appel = AuralinTests::appelEnCours(fil);
            if (appel == SYS_futex) return true;
            // Asleep in poll: an event wakes it, one more wake-up of its burst.
            if (appel >= 0) reveils.ecris();
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
};

// A request from another thread: answered on the loop thread, as libpulse answers one, while that thread
// waits.
void demande(BouclePulse& boucle) {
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
}

// Once its burst of one wake-up is spent, the loop holds its next one back for 20 s: a request from another
// thread, and the loop's end, come while it is seen held back and must not wait for it. Either takes
// milliseconds; one that waits for the hold-back ends with it and fails then, 20 s in.
TEST(BouclePulse, NiUneDemandeNiLaFinNAttendentLaRetenue) {
    constexpr auto retenue = 20s;
    const struct {
        const char* quoi;
        std::function<void(BoucleEssai&)> fait;
    } cas[] = {
        {"la fin de la boucle", [](BoucleEssai& essai) { essai.boucle.reset(); }},
        {"une demande", [](BoucleEssai& essai) { demande(*essai.boucle); }},
    };
    for (const auto& [quoi, fait] : cas) {
        SCOPED_TRACE(quoi);
        BoucleEssai essai(CadenceReveils(1, retenue));
        ASSERT_TRUE(essai.retenue()) << "la boucle ne se retient jamais";
        const auto debut = std::chrono::steady_clock::now();
        fait(essai);
        EXPECT_LT(std::chrono::steady_clock::now() - debut, retenue / 4) << quoi << " attend la fin de la retenue";
    }
}

// Under a flood of events the loop wakes a burst of 32 times at once, then at most 20 times a second. Each
// wake-up follows at most two sleeps (its hold-back, then a poll that waits) and nothing else puts the thread
// to sleep, so its sleeps bound its wake-ups; a loaded machine only makes it find more at each.
TEST(BouclePulse, SousUneAverseDEvenementsLaBoucleSeReveilleTrenteDeuxFoisPuisVingtFoisParSeconde) {
    constexpr int rafale = 32;
    constexpr auto intervalle = 50ms;
    constexpr int evenements = 2000;
    BoucleEssai essai;
    // Asleep before the flood.
    for (const auto fin = std::chrono::steady_clock::now() + 30s;
         AuralinTests::appelEnCours(essai.fil) < 0 && std::chrono::steady_clock::now() < fin;)
        std::this_thread::sleep_for(1ms);
    const auto debut = std::chrono::steady_clock::now();
    const auto sommeilsAvant = AuralinTests::commutationsVolontaires(essai.fil);
    // Without a limit, one wake-up each.
    for (int evenement = 0; evenement < evenements; ++evenement) {
        essai.reveils.ecris();
        std::this_thread::sleep_for(500us);
    }
    const auto lus = [&] {
        while (essai.reveils.lus.load() < evenements && std::chrono::steady_clock::now() - debut < 60s)
            std::this_thread::sleep_for(1ms);
        return essai.reveils.lus.load();
    }();
    ASSERT_EQ(lus, evenements);
    const auto sommeils = AuralinTests::commutationsVolontaires(essai.fil) - sommeilsAvant;
    const auto duree = std::chrono::steady_clock::now() - debut;
    // Two more for the sleep it starts once the flood is over.
    const long permis = 2 * (rafale + duree / intervalle + 1) + 2;
    EXPECT_LE(sommeils, permis) << "en "
                                << std::chrono::duration_cast<std::chrono::milliseconds>(duree).count()
                                << " ms";
}

} // namespace
