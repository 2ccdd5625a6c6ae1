#pragma once
// The library log of a test: standard error goes to a temporary file while the object lives.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace AuralinTests {

// Everything written to standard error (the library log) while it lives.
class CaptureJournal {
public:
    CaptureJournal() : sauvegarde_(dup(STDERR_FILENO)) {
        const int fd = mkstemp(chemin_);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~CaptureJournal() {
        restaure();
        unlink(chemin_);
    }

    std::string texte() {
        restaure();
        std::ifstream fichier(chemin_);
        std::stringstream contenu;
        contenu << fichier.rdbuf();
        return contenu.str();
    }

private:
    void restaure() {
        if (sauvegarde_ < 0) return;
        dup2(sauvegarde_, STDERR_FILENO);
        close(sauvegarde_);
        sauvegarde_ = -1;
    }

    char chemin_[32] = "/tmp/auralin-journal-XXXXXX";
    int sauvegarde_;
};

} // namespace AuralinTests
