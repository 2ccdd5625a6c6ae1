/*
 * Hands the log file the number of the standard error descriptor, then guards its size with an
 * endless loop that sleeps first and checks afterwards.
 */
#include "app/shell/JournalSDK.hpp"

#include "fondation/FileGlobale.hpp"
#include "fondation/Sommeil.hpp"

#include <unistd.h>

namespace Auralin {

JournalSDK::JournalSDK(std::filesystem::path fichier, std::uintmax_t plafond)
    : fichier_(std::move(fichier), plafond, STDERR_FILENO) {}

std::optional<std::string> JournalSDK::refus() const {
    return fichier_.refus("journal de l'envoi gardé sur l'erreur standard pour toute l'exécution");
}

Tache<void> JournalSDK::surveille(const asio::any_io_executor& executeur) {
    return lance(executeur, [this]() -> asio::awaitable<void> {
        for (;;) {
            const bool dormi = co_await dors(intervalleSurveillance);
            // A sleep that reports false ends the task at once, without a last check.
            if (!dormi) co_return;
            auto verifie = [this] { tourneSiPlein(); };
            co_await surFileGlobale(FileGlobale::utilitaire, std::move(verifie));
        }
    });
}

} // namespace Auralin
