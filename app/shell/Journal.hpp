#pragma once
// The application log: one line per record, "HH:mm:ss.SSS message" in local time, appended to
// auralin.log in the user's cache folder (`Chemins`). The shell's start-up and stop, the update wiring, and,
// through the journal closure the shell hands out, the state and the panel write here; the sender library's
// own log is the other file of the folder (standard error, `JournalSDK`).
//
// Messages carry names from the network (speaker names): hardware addresses are masked and control characters
// escaped as the library log does it, so that no address reaches either log, a record is always exactly one
// line and no name can forge another. The file is private and bounded (`FichierJournal`). A log that cannot
// be written never stops the program; one whose file was refused at its opening is off for the whole run,
// and `refus` gives the sentence that says so elsewhere (`ouvreJournalSDK`).
//
// Written from the main executor, and from the stop's guard when the main thread no longer answers: one
// record at a time, under a lock that a record waits for `attenteVerrou` at most. Past that, the thread that
// holds it is stuck in the file system and the record is lost: a log must never hold up its writer for good.

#include "app/shell/FichierJournal.hpp"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace Auralin {

class Journal {
public:
    static constexpr std::chrono::seconds attenteVerrou{1};

    // The log at `Chemins::journal()`.
    Journal();
    explicit Journal(std::filesystem::path fichier, std::uintmax_t plafond = plafondJournal);

    void ecris(std::string_view message) noexcept;

    // "journal de l'application coupé pour toute l'exécution : " + the path + why it was refused; none when
    // the file is open.
    std::optional<std::string> refus() const;

private:
    std::timed_mutex garde_;
    FichierJournal fichier_;
};

} // namespace Auralin
