#pragma once
// The now-playing tests' peer: a private session bus (outils/pair-mpris.sh), named in this process's
// environment so that the players the tests start (the scripted one, mpv) join it, and mpv on demand.

#include "tests/commun/PairEnEspace.hpp"

#include <cstdlib>
#include <string>

namespace AuralinTests {

class PairMpris : public PairEnEspace {
public:
    PairMpris() : PairEnEspace("pair-mpris.sh") { ::setenv("DBUS_SESSION_BUS_ADDRESS", adresse().c_str(), 1); }

    const std::string& adresse() const { return valeur("BUS"); }
    bool demarreMpv() const { return commande("start-mpv"); }
    bool arreteMpv() const { return commande("stop-mpv"); }
};

} // namespace AuralinTests
