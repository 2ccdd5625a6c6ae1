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
// Not thread-safe: its callers run on the main executor, one record at a time.

#include "app/shell/FichierJournal.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Auralin {

class Journal {
public:
    // The log at `Chemins::journal()`.
    Journal();
    explicit Journal(std::filesystem::path fichier, std::uintmax_t plafond = plafondJournal);

    void ecris(std::string_view message) noexcept;

    // "journal de l'application coupé pour toute l'exécution : " + the path + why it was refused; none when
    // the file is open.
    std::optional<std::string> refus() const;

private:
    FichierJournal fichier_;
};

} // namespace Auralin
