#include "plateforme/BouclePulse.hpp"

#include <poll.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>

namespace AuralinPlateforme {

BouclePulse::BouclePulse(const char* nomFil, CadenceReveils cadence)
    : boucle_(pa_mainloop_new()), cadence_(cadence) {
    if (boucle_ == nullptr) throw std::bad_alloc();
    pa_mainloop_set_poll_func(boucle_, &BouclePulse::sonde, this);
    try {
        fil_ = std::thread([this] {
            // Signals go to the program's other threads, as with libpulse's own loop thread.
            sigset_t tous;
            sigfillset(&tous);
            pthread_sigmask(SIG_BLOCK, &tous, nullptr);
            std::lock_guard verrou(verrou_);
            pa_mainloop_run(boucle_, nullptr);
        });
    } catch (...) {
        pa_mainloop_free(boucle_);
        throw;
    }
    ::pthread_setname_np(fil_.native_handle(), nomFil);
}

BouclePulse::~BouclePulse() {
    {
        std::lock_guard verrou(verrou_);
        pa_mainloop_quit(boucle_, 0);
    }
    // This thread waits for the loop's end: no hold-back delays it.
    leveRetenue();
    fil_.join();
    pa_mainloop_free(boucle_);
}

void BouclePulse::attends() {
    leveRetenue();
    condition_.wait(verrou_);
    attentes_.fetch_sub(1);
}

void BouclePulse::leveRetenue() {
    attentes_.fetch_add(1);
    // Taken and left before the notification, so that a hold-back that has just checked for waiters is
    // already waiting when it comes.
    { std::lock_guard retenue(retenueVerrou_); }
    finRetenue_.notify_one();
}

std::chrono::milliseconds BouclePulse::retiens(std::chrono::milliseconds retenue) {
    const auto debut = Auralin::HorlogeContinue::now();
    std::unique_lock attente(retenueVerrou_);
    finRetenue_.wait_for(attente, retenue, [this] { return attentes_.load() > 0; });
    return std::chrono::ceil<std::chrono::milliseconds>(Auralin::HorlogeContinue::now() - debut);
}

int BouclePulse::sonde(pollfd* descripteurs, unsigned long nombre, int delaiMs, void* utilisateur) {
    auto& boucle = *static_cast<BouclePulse*>(utilisateur);
    boucle.verrou_.unlock();
    // What is ready is taken at once: libpulse reads one piece of a packet per look, and a packet waiting in
    // the socket costs no wake-up. Only a thread about to sleep is held back while its burst is spent, so
    // that what comes meanwhile is read in one wake-up.
    int prets = ::poll(descripteurs, nombre, 0);
    if (prets == 0 && delaiMs != 0) {
        auto retenue = std::chrono::ceil<std::chrono::milliseconds>(
            boucle.cadence_.retenue(Auralin::HorlogeContinue::now()));
        if (delaiMs > 0) retenue = std::min(retenue, std::chrono::milliseconds(delaiMs));
        if (retenue.count() > 0) {
            const auto ecoule = boucle.retiens(retenue);
            if (delaiMs > 0) delaiMs = std::max(0, delaiMs - static_cast<int>(ecoule.count()));
        }
        prets = ::poll(descripteurs, nombre, delaiMs);
        boucle.cadence_.reveil(Auralin::HorlogeContinue::now());
    }
    // libpulse reads errno after a failed poll (EINTR is no failure).
    const int erreur = errno;
    boucle.verrou_.lock();
    errno = erreur;
    return prets;
}

} // namespace AuralinPlateforme
