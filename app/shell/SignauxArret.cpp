#include "app/shell/SignauxArret.hpp"

#include "app/shell/Terminal.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/use_awaitable.hpp>

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <system_error>

namespace Auralin {

namespace {

sigset_t signauxArret() {
    sigset_t ensemble;
    sigemptyset(&ensemble);
    sigaddset(&ensemble, SIGTERM);
    sigaddset(&ensemble, SIGINT);
    return ensemble;
}

// Hands on every signal as the signalfd gives them (several pending ones lowest number first), until the
// thread stops.
asio::awaitable<void> lis(asio::posix::stream_descriptor signaux, std::function<void(const char*)> recu) {
    for (;;) {
        auto [erreur] = co_await signaux.async_wait(asio::posix::stream_descriptor::wait_read,
                                                    asio::experimental::as_tuple(asio::use_awaitable));
        if (erreur) co_return;
        signalfd_siginfo info{};
        while (::read(signaux.native_handle(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (info.ssi_signo == SIGTERM) recu("SIGTERM");
            if (info.ssi_signo == SIGINT) recu("SIGINT");
        }
    }
}

// Before the program exists there is nothing to stop in order nor to give back, and the main thread may never
// come back from what it waits for.
[[noreturn]] void abandonneLancement(const char* nom) noexcept {
    try {
        disAuTerminal(std::string("signal ") + nom +
                      " : lancement abandonné avant que le programme ne démarre (statut 1)");
    } catch (...) {
        // Without memory for its words, the launch still ends.
    }
    ::_exit(1);
}

} // namespace

void bloqueSignaux() {
    std::signal(SIGPIPE, SIG_IGN);
    const sigset_t ensemble = signauxArret();
    pthread_sigmask(SIG_BLOCK, &ensemble, nullptr);
}

SignauxArret::SignauxArret() {
    try {
        const sigset_t ensemble = signauxArret();
        const int descripteur = ::signalfd(-1, &ensemble, SFD_NONBLOCK | SFD_CLOEXEC);
        if (descripteur < 0) throw std::system_error(errno, std::generic_category(), "signalfd");
        asio::posix::stream_descriptor signaux(contexte_);
        std::error_code erreur;
        signaux.assign(descripteur, erreur);
        if (erreur) {
            ::close(descripteur);
            throw std::system_error(erreur, "signalfd");
        }
        lecture_ =
            lance(contexte_.get_executor(), lis(std::move(signaux), [this](const char* nom) { recu(nom); }));
        fil_ = std::thread([this] { contexte_.run(); });
    } catch (const std::system_error& erreur) {
        refus_ = std::string("signaux : lecture impossible (") + erreur.what() + ")";
    }
}

SignauxArret::~SignauxArret() {
    contexte_.stop();
    if (fil_.joinable()) fil_.join();
}

SignauxArret::Sursis SignauxArret::sursis() {
    return Sursis(passage_);
}

void SignauxArret::confie(Sursis sursis, asio::any_io_executor principal, GardeArret::Actions actions,
                          Duree delaiSecours) {
    garde_.emplace(contexte_.get_executor(), std::move(principal), std::move(actions), delaiSecours);
    sursis.unlock();
}

void SignauxArret::repondJusqua(Instant fin) noexcept {
    // Only the main thread sets the guard.
    if (garde_) garde_->repondJusqua(fin);
}

void SignauxArret::recu(const char* nom) {
    const std::lock_guard verrou(passage_);
    if (!garde_) abandonneLancement(nom);
    garde_->recu(nom);
}

} // namespace Auralin
