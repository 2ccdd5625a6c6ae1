#pragma once
// A FIFO with no writer where a file is expected, the way a damaged home folder may hold one: a reader that
// opens it blocking would wait forever. `finitAvant` runs the reading on a thread of its own and, past its
// bound, opens the FIFO's writing end so that a stuck reader goes on: the fault fails the test instead of
// hanging it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <utility>

namespace AuralinTests {

class TubeSansLecteur {
public:
    explicit TubeSansLecteur(std::filesystem::path chemin) : chemin_(std::move(chemin)) {
        std::filesystem::create_directories(chemin_.parent_path());
        if (::mkfifo(chemin_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + chemin_.string());
    }

    const std::filesystem::path& chemin() const noexcept { return chemin_; }

    // Whether `lecture` returned within `delai` by itself.
    template <typename Lecture>
    bool finitAvant(Lecture lecture, std::chrono::seconds delai = std::chrono::seconds(10)) const {
        auto fin = std::async(std::launch::async, std::move(lecture));
        if (fin.wait_for(delai) == std::future_status::ready) {
            fin.get();
            return true;
        }
        // A reader waiting in open() is let through; it then reads an empty file.
        const int ecrivain = ::open(chemin_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (ecrivain >= 0) ::close(ecrivain);
        fin.wait();
        return false;
    }

private:
    std::filesystem::path chemin_;
};

} // namespace AuralinTests
