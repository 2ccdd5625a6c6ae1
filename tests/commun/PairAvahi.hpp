#pragma once
// A real mDNS responder for a test: outils/pair-avahi.sh (avahi-daemon on a private system bus, in a network
// namespace of its own). The process's system bus becomes the private one, so that Avahi clients made
// afterwards, in the test and in the processes it starts, talk to this daemon. libdbus reads the bus address
// once per process: a test program starts one such peer for all its tests, and restarts the daemon alone
// when it needs another configuration.

#include "tests/commun/PairEnEspace.hpp"

#include <cstdlib>
#include <optional>
#include <string>

namespace AuralinTests {

class PairAvahi : public PairEnEspace {
public:
    PairAvahi() : PairEnEspace("pair-avahi.sh") {
        if (const char* avant = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) busAvant_ = avant;
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", valeur("BUS").c_str(), 1);
    }
    ~PairAvahi() {
        if (busAvant_)
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", busAvant_->c_str(), 1);
        else
            ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

    bool arreteDemon() const { return commande("stop-avahi"); }
    // With `deuxInterfaces`, the daemon announces every service on two interfaces of the namespace.
    bool demarreDemon(bool deuxInterfaces = false) const {
        return commande("start-avahi", deuxInterfaces ? "deux-interfaces" : "");
    }

private:
    std::optional<std::string> busAvant_;
};

} // namespace AuralinTests
