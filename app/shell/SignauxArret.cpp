#include "app/shell/SignauxArret.hpp"

#include <QSocketNotifier>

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

} // namespace

void bloqueSignaux() {
    std::signal(SIGPIPE, SIG_IGN);
    const sigset_t ensemble = signauxArret();
    pthread_sigmask(SIG_BLOCK, &ensemble, nullptr);
}

SignauxArret::SignauxArret(std::function<void(const char*)> surSignal) : surSignal_(std::move(surSignal)) {
    const sigset_t ensemble = signauxArret();
    descripteur_ = ::signalfd(-1, &ensemble, SFD_NONBLOCK | SFD_CLOEXEC);
    if (descripteur_ < 0) throw std::system_error(errno, std::generic_category(), "signalfd");
    notificateur_ = std::make_unique<QSocketNotifier>(descripteur_, QSocketNotifier::Read);
    QObject::connect(notificateur_.get(), &QSocketNotifier::activated, [this] { lis(); });
}

SignauxArret::~SignauxArret() {
    notificateur_.reset();
    ::close(descripteur_);
}

void SignauxArret::lis() {
    signalfd_siginfo info{};
    while (::read(descripteur_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo == SIGTERM) surSignal_("SIGTERM");
        if (info.ssi_signo == SIGINT) surSignal_("SIGINT");
    }
}

} // namespace Auralin
