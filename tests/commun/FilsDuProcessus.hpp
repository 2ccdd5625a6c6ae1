#pragma once
// The threads of this process by their kernel ids, as /proc lists them: a test sees the thread that an object
// made for itself start, and end once the object has let it go, and what that thread is doing: the system
// call it sleeps in, and how often it has slept.

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace AuralinTests {

inline std::set<pid_t> filsDuProcessus() {
    std::set<pid_t> fils;
    for (const auto& entree : std::filesystem::directory_iterator("/proc/self/task"))
        fils.insert(static_cast<pid_t>(std::stol(entree.path().filename().string())));
    return fils;
}

// The threads started since `avant` was taken (and still running).
inline std::vector<pid_t> filsNesDepuis(const std::set<pid_t>& avant) {
    std::vector<pid_t> nes;
    std::ranges::set_difference(filsDuProcessus(), avant, std::back_inserter(nes));
    return nes;
}

// The threads named `nom` (as `pthread_setname_np` gave it).
inline std::vector<pid_t> filsNommes(const std::string& nom) {
    std::vector<pid_t> nommes;
    for (const auto fil : filsDuProcessus()) {
        std::string sonNom;
        std::getline(std::ifstream("/proc/self/task/" + std::to_string(fil) + "/comm"), sonNom);
        if (sonNom == nom) nommes.push_back(fil);
    }
    return nommes;
}

// Whether thread `fil` has ended within `delai`.
inline bool filFini(pid_t fil, std::chrono::seconds delai = std::chrono::seconds(10)) {
    const auto fin = std::chrono::steady_clock::now() + delai;
    while (filsDuProcessus().contains(fil)) {
        if (std::chrono::steady_clock::now() > fin) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The system call thread `fil` is in while it sleeps (or waits for a processor within it), or -1 while it
// runs or runs its own code.
inline long appelEnCours(pid_t fil) {
    std::ifstream appel("/proc/self/task/" + std::to_string(fil) + "/syscall");
    std::string numero;
    appel >> numero;
    return numero.empty() || numero == "running" ? -1 : std::stol(numero);
}

// How often thread `fil` has given its processor up of itself: once per sleep (a wait, a poll that waited).
inline long commutationsVolontaires(pid_t fil) {
    std::ifstream etat("/proc/self/task/" + std::to_string(fil) + "/status");
    const std::string cle = "voluntary_ctxt_switches:";
    for (std::string ligne; std::getline(etat, ligne);)
        if (ligne.starts_with(cle)) return std::stol(ligne.substr(cle.size()));
    return -1;
}

} // namespace AuralinTests
