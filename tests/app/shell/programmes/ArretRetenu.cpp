// A program that stops as the real one does, for the tests of its stop: SIGTERM and SIGINT read by the
// program's own SignauxArret and its guard, whose way out is the program's own (secoursArret), with the logs
// kept as the program keeps them (auralin.log, and standard error in sdk.log, in FOLDER).
//
//   arret_retenu libre
//       Its main thread runs its executor: it writes each signal it is handed on its standard output, and ends
//       with status 0 after the second one, or after 30 s without them (so that a fault fails, not hangs).
//   arret_retenu sursis
//       As `libre`, but it says "pret" as soon as it holds the launch's sursis, and makes its program (hands
//       it the signals) only once a line comes on its standard input.
//   arret_retenu retenu FOLDER CLIENT DELAY_MS
//       It captures the sound of the sound server's client CLIENT as the program does (its streams moved onto a
//       sink of ours), says "pret", then holds its main thread for good in a read that never returns, as an X
//       call whose answer never comes: only the guard can end it, DELAY_MS after a signal.

#include "app/CaptureApp/Capture.hpp"
#include "app/shell/Journal.hpp"
#include "app/shell/JournalSDK.hpp"
#include "app/shell/SecoursArret.hpp"
#include "app/shell/SignauxArret.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "tests/commun/EnvoiAudioEnregistreur.hpp"

#include <asio/io_context.hpp>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

namespace {

void dis(const char* ligne) {
    std::printf("%s\n", ligne);
    std::fflush(stdout);
}

int libre(bool attendsProgramme) {
    Auralin::SignauxArret signaux;
    auto sursis = signaux.sursis();
    if (attendsProgramme) {
        dis("pret");
        // 30 s at most, so that a fault fails, not hangs: a test that gives up stops it by SIGTERM, which
        // waits for the program.
        pollfd entree{STDIN_FILENO, POLLIN, 0};
        if (::poll(&entree, 1, 30'000) != 1) ::_exit(4);
        std::getchar();
    }
    asio::io_context principal;
    Auralin::Minuterie borne(principal, std::chrono::seconds(30));
    borne.async_wait([&](std::error_code) { principal.stop(); });
    int recus = 0;
    signaux.confie(std::move(sursis), principal.get_executor(),
                   {[&](const char* nom) {
                        dis(nom);
                        if (++recus == 2) principal.stop();
                    },
                    [](const char*, Auralin::Duree) {
                        dis("secours");
                        ::_exit(3);
                    }});
    if (!attendsProgramme) dis("pret");
    principal.run();
    return 0;
}

[[noreturn]] void retenu(const std::filesystem::path& dossier, std::uint32_t client, std::chrono::milliseconds delai) {
    Auralin::JournalSDK erreurs(dossier / "sdk.log");
    Auralin::Journal journal(dossier / "auralin.log");
    Auralin::Capture capture(std::make_shared<AuralinTests::EnvoiAudioEnregistreur>(48000));
    capture.prepare({client});
    capture.lance(true);
    asio::io_context principal;
    Auralin::SignauxArret signaux;
    signaux.confie(signaux.sursis(), principal.get_executor(),
                   {[](const char* nom) { dis(nom); },
                    [&](const char* nom, Auralin::Duree silence) {
                        Auralin::secoursArret(journal, std::string("signal ") + nom, silence);
                    }},
                   delai);
    dis("pret");
    // Never written to: the read never returns.
    int tube[2];
    if (::pipe(tube) != 0) std::abort();
    char octet = 0;
    while (::read(tube[0], &octet, 1) != 1) {
    }
    std::abort();
}

} // namespace

int main(int argc, char** argv) {
    Auralin::bloqueSignaux();
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if ((mode == "libre" || mode == "sursis") && argc == 2) return libre(mode == "sursis");
        if (mode == "retenu" && argc == 5)
            retenu(argv[2], static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)),
                   std::chrono::milliseconds(std::strtol(argv[4], nullptr, 10)));
    } catch (const std::exception& erreur) {
        std::fprintf(stderr, "arret_retenu : %s\n", erreur.what());
        return 1;
    }
    return 2;
}
