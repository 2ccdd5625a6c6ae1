#include "app/shell/SignauxArret.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/use_awaitable.hpp>

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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

// Hands every signal to the guard as the signalfd gives them (several pending ones lowest number first),
// until the thread stops.
asio::awaitable<void> lis(asio::posix::stream_descriptor signaux, GardeArret& garde) {
    for (;;) {
        auto [erreur] = co_await signaux.async_wait(asio::posix::stream_descriptor::wait_read,
                                                    asio::experimental::as_tuple(asio::use_awaitable));
        if (erreur) co_return;
        signalfd_siginfo info{};
        while (::read(signaux.native_handle(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (info.ssi_signo == SIGTERM) garde.recu("SIGTERM");
            if (info.ssi_signo == SIGINT) garde.recu("SIGINT");
        }
    }
}

} // namespace

void bloqueSignaux() {
    std::signal(SIGPIPE, SIG_IGN);
    const sigset_t ensemble = signauxArret();
    pthread_sigmask(SIG_BLOCK, &ensemble, nullptr);
}

SignauxArret::SignauxArret(asio::any_io_executor principal, GardeArret::Actions actions, Duree delaiSecours) {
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
    garde_.emplace(contexte_.get_executor(), std::move(principal), std::move(actions), delaiSecours);
    lecture_ = lance(contexte_.get_executor(), lis(std::move(signaux), *garde_));
    fil_ = std::thread([this] { contexte_.run(); });
}

SignauxArret::~SignauxArret() {
    contexte_.stop();
    fil_.join();
}

} // namespace Auralin
