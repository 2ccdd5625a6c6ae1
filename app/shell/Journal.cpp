#include "app/shell/Journal.hpp"

#include "app/shell/Chemins.hpp"
#include "airplay/Commun/Journal.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace Auralin {

namespace {

// "HH:mm:ss.SSS" of the wall clock, in the local time zone; written without the C locale's help.
std::string heureLocale() {
    const auto maintenant = std::chrono::system_clock::now();
    const std::time_t secondes = std::chrono::system_clock::to_time_t(maintenant);
    const auto millisecondes =
        std::chrono::duration_cast<std::chrono::milliseconds>(maintenant.time_since_epoch()).count() % 1000;
    std::tm local{};
    ::localtime_r(&secondes, &local);
    char texte[16];
    std::snprintf(texte, sizeof texte, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millisecondes));
    return texte;
}

} // namespace

Journal::Journal() : Journal(Chemins::journal()) {}

Journal::Journal(std::filesystem::path fichier, std::uintmax_t plafond) : fichier_(std::move(fichier), plafond) {}

std::optional<std::string> Journal::refus() const {
    return fichier_.refus("journal de l'application coupé pour toute l'exécution");
}

void Journal::ecris(std::string_view message) noexcept {
    // Set once at the opening, unlike the file's descriptor, which a rotation changes under the lock.
    if (fichier_.refuse()) return;
    try {
        std::string ligne = heureLocale();
        ligne += ' ';
        ligne += AuralinAirPlay::Journal::assainis(message);
        ligne += '\n';
        // The file rotates under the lock: two writers must not rename it and reopen it at once.
        std::unique_lock verrou(garde_, attenteVerrou);
        if (verrou) fichier_.ajoute(ligne);
    } catch (...) {
        // A line that cannot be built (memory exhausted) is lost.
    }
}

} // namespace Auralin
