// Auralin: a tray program that plays one music app's sound on AirPlay speakers.
//
// The order matters. First, any of standard input, output and error that the launch left closed is opened on
// /dev/null, so that nothing the program opens takes its number. SIGTERM and SIGINT are blocked before any
// thread exists, so that every thread inherits the mask and the signals wait for the signalfd that a thread
// of their own reads (a signal set to "ignore" would never reach it); that thread starts next, before
// anything can wait for good (the X server, the session bus), and a signal that comes before the program
// exists ends the launch there and then. The terminal is kept before standard error goes to sdk.log, for the
// lines meant for its user. Then Qt, the main executor over its loop, the sender library's threads, the
// single-instance check, the application log, the program, which takes the signals from then on. The log and
// the signals' reader are declared before Qt so that they outlive it: a main thread held in Qt's own
// teardown (it waits for the reader thread of its X connection, which an X server that no longer answers
// never lets go) is ended as one held in the program.

#include "airplay/Commun/Journal.hpp"
#include "app/Panneau/ContextePrincipalQt.hpp"
#include "app/shell/Application.hpp"
#include "app/shell/DescripteursStandard.hpp"
#include "app/shell/InstanceUnique.hpp"
#include "app/shell/Journal.hpp"
#include "app/shell/SecoursArret.hpp"
#include "app/shell/SignauxArret.hpp"
#include "app/shell/Terminal.hpp"
#include "fondation/HorlogeContinue.hpp"

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

namespace {

// The sender library's own thread: its pump paces a block every 8 ms and must never wait for the UI. One
// thread is enough, and each more would wake with it at every block: what could hold it for long (the
// 3072-bit arithmetic of an AirPlay 2 pairing) goes to the background pool.
class ExecutionBibliotheque {
public:
    static constexpr int nombreFils = 1;
    static constexpr std::chrono::seconds attenteMax{5};

    // `signaux`: told of the wait for the library at the end, which their guard must not take for a main
    // thread held, and of its end.
    explicit ExecutionBibliotheque(Auralin::SignauxArret& signaux) : signaux_(signaux) {
        for (int i = 0; i < nombreFils; ++i)
            fils_.emplace_back([this] {
                contexte_.run();
                std::lock_guard verrou(garde_);
                ++finis_;
                fin_.notify_all();
            });
    }

    // Lets the library finish what its last stop started, for a few seconds at most, then stops it, saying
    // so in the library's log: an exit held that long is worth knowing about.
    ~ExecutionBibliotheque() {
        signaux_.repondJusqua(Auralin::HorlogeContinue::now() + attenteMax);
        travail_.reset();
        bool finie = false;
        {
            std::unique_lock verrou(garde_);
            finie = fin_.wait_for(verrou, attenteMax, [this] { return finis_ == nombreFils; });
        }
        signaux_.repondJusqua(Auralin::HorlogeContinue::now());
        if (!finie)
            AuralinAirPlay::Journal::erreur("execution", "la bibliothèque travaillait encore " +
                                                             std::to_string(attenteMax.count()) +
                                                             " s après l'arrêt : interrompue");
        contexte_.stop();
        for (auto& fil : fils_)
            fil.join();
    }

    asio::any_io_executor executeur() { return contexte_.get_executor(); }

private:
    Auralin::SignauxArret& signaux_;
    asio::io_context contexte_;
    asio::executor_work_guard<asio::io_context::executor_type> travail_{contexte_.get_executor()};
    std::mutex garde_;
    std::condition_variable fin_;
    int finis_ = 0;
    std::vector<std::thread> fils_;
};

// What the program's stop does with a signal: the orderly stop of `programme` while it exists; past 5 s
// without an answer from the main thread, the guard gives the sound back and ends the process.
Auralin::GardeArret::Actions actionsArret(Auralin::Journal& journal, Auralin::Application*& programme) {
    return {
        [&programme](const char* nom) {
            if (programme != nullptr) programme->demandeArret(std::string("signal ") + nom, true);
        },
        [&journal](const char* nom, Auralin::Duree silence) {
            Auralin::secoursArret(journal, std::string("signal ") + nom, silence);
        },
    };
}

// Whether the machine has a GPU that OpenGL can render on: a render node of the kernel's DRM.
bool processeurGraphique() {
    std::error_code erreur;
    for (const auto& entree : std::filesystem::directory_iterator("/dev/dri", erreur))
        if (entree.path().filename().string().starts_with("renderD")) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    Auralin::combleDescripteursStandard();
    Auralin::bloqueSignaux();
    Auralin::retiensTerminal();
    // The C library gives each thread that allocates an arena of its own, up to eight per core: the program's
    // twenty-odd threads each kept their arena's high-water mark. Two arenas serve them all; the few small
    // blocks the audio path allocates per packet come from its thread's own cache, without an arena's lock.
    ::mallopt(M_ARENA_MAX, 2);
    // A Wayland window cannot place itself, and the panel must drop from its icon: through Xwayland it can.
    // Set before any thread exists, and only when the user chose no platform.
    if (std::getenv("DISPLAY") != nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "xcb", 0);
    // Without a GPU, Qt Quick's OpenGL goes through Mesa's software rasteriser, which costs the open panel
    // about 95 MB more than Qt Quick's own software renderer, made for such machines, drawing the same panel.
    // A renderer the user chose wins.
    if (std::getenv("QT_QUICK_BACKEND") == nullptr && std::getenv("QSG_RHI_BACKEND") == nullptr &&
        !processeurGraphique())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The log is made once this launch is the only one: a second one leaves the first's alone.
    std::optional<Auralin::Journal> journal;
    Auralin::Application* programme = nullptr;
    Auralin::SignauxArret signaux;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Auralin"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt took the locale from the environment: numbers written by the C library must keep their point.
    std::setlocale(LC_NUMERIC, "C");

    Auralin::ContextePrincipalQt principal;
    int statut = 0;
    std::optional<std::filesystem::path> relance;
    {
        ExecutionBibliotheque bibliotheque(signaux);
        auto prise = Auralin::InstanceUnique::prends([&programme] {
            if (programme != nullptr) programme->montrePanneau();
        });
        if (const auto* autre = std::get_if<Auralin::InstanceUnique::Autre>(&prise)) {
            std::fprintf(stderr, "%s\n", Auralin::InstanceUnique::message(*autre).c_str());
            return 0;
        }
        const auto instance = std::move(std::get<std::unique_ptr<Auralin::InstanceUnique>>(prise));
        // From the log on, the launch leaves things behind: a signal waits for the program and its stop.
        auto sursis = signaux.sursis();
        journal.emplace();
        if (signaux.refus()) journal->ecris(*signaux.refus());
        Auralin::Application auralin(*journal, principal.executeur(), bibliotheque.executeur());
        programme = &auralin;
        signaux.confie(std::move(sursis), principal.executeur(), actionsArret(*journal, programme));
        auralin.lance();
        statut = QApplication::exec();
        programme = nullptr;
        relance = auralin.relance();
    }
    // An installed update: once everything has stopped in order and the single-instance name is free, the new
    // program takes this process's place (our descriptors close on exec; the blocked signals stay blocked,
    // as the new program wants them), with standard error on the terminal again.
    if (relance && statut == 0) {
        Auralin::rendsTerminal();
        ::execv(relance->c_str(), argv);
        std::fprintf(stderr, "relance de %s impossible : %s\n", relance->c_str(), std::strerror(errno));
        return 1;
    }
    return statut;
}
