// A test's process that dies with its peers running, as a test killed by ctest's timeout or aborting does.
// It marks its descendants as every test program does and says the mark ("marque X"), then:
//   pairs       starts real peers through the tests' fixtures (shairport-sync with its avahi-daemon and bus
//               in a namespace, PulseAudio, mpv on a private session bus, Xvfb) and programs of its own
//               (`sleep` outside the namespace, which only the mark in its environment tells as the test's,
//               and `cat` inside it behind `timeout`), says "pret", and aborts at the line "abandonne" on its
//               standard input; or it is killed;
//   demarrage   starts shairport-sync's peer and is killed while its script still starts it.

#include "tests/commun/Faucheur.hpp"
#include "tests/commun/PairMpris.hpp"
#include "tests/commun/PairShairport.hpp"
#include "tests/commun/PairSon.hpp"
#include "tests/commun/PairXvfb.hpp"
#include "tests/commun/Processus.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    using namespace AuralinTests;
    marqueLaDescendance();
    const std::string mode = argc == 2 ? argv[1] : "";
    std::printf("marque %s\n", std::getenv("AURALIN_GARDE"));
    std::fflush(stdout);
    try {
        if (mode == "demarrage") {
            PairShairport shairport;
            return 1;
        }
        if (mode != "pairs") return 2;
        // Started before the receiver's fixture moves this thread into its namespace.
        Processus horsDeLEspace({"sleep", "600"});
        PairShairport shairport;
        PairSon son(ServeurSon::pulseaudio);
        PairMpris mpris;
        if (!mpris.demarreMpv()) throw std::runtime_error("mpv ne démarre pas");
        PairXvfb xvfb;
        Processus dansLEspace({"timeout", "600", "cat"});
        std::printf("pret\n");
        std::fflush(stdout);
        for (std::string ligne; std::getline(std::cin, ligne);)
            if (ligne == "abandonne") std::abort();
        return 1;
    } catch (const std::exception& erreur) {
        std::fprintf(stderr, "test abandonné : %s\n", erreur.what());
        return 1;
    }
}
