// A run of the program that captures one client's sound until it is killed: it says "pret" on its standard
// output once the client's streams are on its sink, then waits for its end. (A forked test cannot do it:
// libpulse refuses to work in a child forked after a context was made.)

#include "app/CaptureApp/Capture.hpp"

#include "tests/commun/EnvoiAudioEnregistreur.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    try {
        Auralin::Capture capture(std::make_shared<AuralinTests::EnvoiAudioEnregistreur>(48000));
        capture.prepare({static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10))});
        capture.lance(true);
        std::printf("pret\n");
        std::fflush(stdout);
        for (;;) ::pause();
    } catch (const std::exception& erreur) {
        std::fprintf(stderr, "capture : %s\n", erreur.what());
        return 1;
    }
}
