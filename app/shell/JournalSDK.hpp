#pragma once
// The sender library's log, which it writes to standard error, kept in sdk.log beside the application log:
// standard error is redirected to the file (opened write-only, created private, appended to, closed on exec,
// then duplicated onto descriptor 2). When the file cannot be opened, standard error stays as it was. The
// terminal it replaces was kept at the launch's start for the lines meant for the user (Terminal.hpp).
//
// The library writes to descriptor 2 itself, so the size cap is checked from outside: `surveille` looks
// once a minute, on the utility pool, and a full file is swapped under the library in one dup2.

#include "app/shell/FichierJournal.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/Tache.hpp"

#include <asio/any_io_executor.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace Auralin {

class JournalSDK {
public:
    // Redirects standard error to `fichier` (`Chemins::journalSDK()` in the program).
    explicit JournalSDK(std::filesystem::path fichier, std::uintmax_t plafond = plafondJournal);

    bool redirige() const noexcept { return fichier_.ouvert(); }
    // "journal de l'envoi gardé sur l'erreur standard pour toute l'exécution : " + the path + why it was
    // refused; none when standard error goes to the file.
    std::optional<std::string> refus() const;
    bool tourneSiPlein() noexcept { return fichier_.tourneSiPlein(); }

    static constexpr Duree intervalleSurveillance = std::chrono::minutes(1);
    // Checks the cap every `intervalleSurveillance` until the task is cancelled; the log must outlive the
    // task.
    Tache<void> surveille(const asio::any_io_executor& executeur);

private:
    FichierJournal fichier_;
};

} // namespace Auralin
