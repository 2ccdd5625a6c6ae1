#pragma once
// A real X server for a test: outils/pair-xvfb.sh (Xvfb on a display number of its own). While the object
// lives, DISPLAY names it, so that the code under test and the xdotool commands of the test reach it.
//
// Xvfb takes the first display number free in its network namespace, while the socket files of
// /tmp/.X11-unix are the whole machine's: started from a peer's namespace, it took a number that a server
// outside used, replaced that server's file and removed it on leaving, and clients in a namespace, which
// reach a display by its file, then found another server or none ("could not connect to display"). So it is
// started from the namespace the test program started in, whatever the calling thread's.

#include "tests/commun/CommandeShell.hpp"
#include "tests/commun/PidsPair.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

namespace AuralinTests {

namespace detail {
// Taken as the program starts, before any peer's fixture moves a thread into its namespace.
inline const int espaceDeDepart = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
} // namespace detail

class PairXvfb {
public:
    PairXvfb() {
        const auto sortie = depuisLEspaceDeDepart(script() + " start 2>&1");
        affichage_ = valeur(sortie, "AFFICHAGE");
        dossier_ = valeur(sortie, "DOSSIER");
        if (affichage_.empty() || dossier_.empty()) {
            arrete();
            throw std::runtime_error("pair-xvfb.sh ne démarre pas : " + sortie);
        }
        if (const char* avant = std::getenv("DISPLAY")) avant_ = avant;
        ::setenv("DISPLAY", affichage_.c_str(), 1);
    }

    ~PairXvfb() {
        arrete();
        if (avant_)
            ::setenv("DISPLAY", avant_->c_str(), 1);
        else
            ::unsetenv("DISPLAY");
    }
    PairXvfb(const PairXvfb&) = delete;
    PairXvfb& operator=(const PairXvfb&) = delete;

    const std::string& affichage() const { return affichage_; }

    // The server's pid, for a test that freezes it; 0 once it is stopped.
    pid_t pid() const { return dossier_.empty() ? 0 : pidDuPair(dossier_, "Xvfb"); }

    // Runs `xdotool ARGUMENTS` on the display; true when it succeeded.
    bool xdotool(const std::string& arguments) const {
        return std::system(
                   ("DISPLAY=" + affichage_ + " xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
    }

    // What `xdotool ARGUMENTS` prints on the display; empty when it fails.
    std::string sortieXdotool(const std::string& arguments) const {
        return execute("DISPLAY=" + affichage_ + " xdotool " + arguments + " 2>/dev/null");
    }

    // Stops the server now (the display goes away under its clients).
    void arrete() {
        if (dossier_.empty()) return;
        execute(script() + " stop " + dossier_ + " 2>&1");
        dossier_.clear();
    }

    // What a shell command writes on its standard output.
    static std::string execute(const std::string& commande) {
        std::string sortie;
        executeShell(commande, sortie);
        return sortie;
    }

private:
    // What the command writes, run from the namespace the program started in; from the calling thread's own
    // where that one cannot be entered (without root).
    static std::string depuisLEspaceDeDepart(const std::string& commande) {
        const int ici = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const bool sorti =
            ici >= 0 && detail::espaceDeDepart >= 0 && ::setns(detail::espaceDeDepart, CLONE_NEWNET) == 0;
        auto sortie = execute(commande);
        if (sorti) ::setns(ici, CLONE_NEWNET);
        if (ici >= 0) ::close(ici);
        return sortie;
    }

    static std::string script() {
        const char* racine = std::getenv("AURALIN_RACINE");
        return std::string(racine ? racine : ".") + "/outils/pair-xvfb.sh";
    }

    static std::string valeur(const std::string& sortie, const std::string& cle) {
        const auto debut = sortie.find(cle + "=");
        if (debut == std::string::npos) return {};
        const auto fin = sortie.find('\n', debut);
        return sortie.substr(debut + cle.size() + 1,
                             fin == std::string::npos ? fin : fin - debut - cle.size() - 1);
    }

    std::string affichage_;
    std::string dossier_;
    std::optional<std::string> avant_;
};

} // namespace AuralinTests
