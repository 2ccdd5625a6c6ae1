#pragma once
// A real mDNS responder for a test: outils/pair-avahi.sh (avahi-daemon on a private system bus, in a network
// namespace of its own). The process's system bus becomes the private one, so that Avahi clients made
// afterwards, in the test and in the processes it starts, talk to this daemon. libdbus reads the bus address
// once per process: a test program starts one such peer for all its tests, and restarts the daemon alone
// when it needs another configuration.

#include "tests/commun/BusSystemePrive.hpp"
#include "tests/commun/PairEnEspace.hpp"

#include <string>

namespace AuralinTests {

class PairAvahi : public PairEnEspace {
public:
    PairAvahi() : PairEnEspace("pair-avahi.sh"), bus_(valeur("BUS")) {}

    bool arreteDemon() const { return commande("stop-avahi"); }
    // With `deuxInterfaces`, the daemon announces every service on two interfaces of the namespace.
    bool demarreDemon(bool deuxInterfaces = false) const {
        return commande("start-avahi", deuxInterfaces ? "deux-interfaces" : "");
    }

private:
    BusSystemePrive bus_;
};

} // namespace AuralinTests
