#pragma once
// The application log: one line per record, "HH:mm:ss.SSS message" in local time, appended to
// auralin.log in the user's cache folder (`Chemins`). The shell's start-up and stop, the update wiring, and,
// through the journal closure the shell hands out, the state and the panel write here; the sender library's
// own log is the other file of the folder (standard error, `JournalSDK`).
//
// Messages carry names from the network (speaker names): hardware addresses are masked and control characters
// escaped as the library log does it, so that no address reaches either log, a record is always exactly one
// line and no name can forge another. The file is
// private and bounded (`FichierJournal`). Every failure is silent: a log that cannot be written never stops
// the program.
//
// Not thread-safe: its callers run on the main executor, one record at a time.

#include "app/shell/FichierJournal.hpp"

#include <filesystem>
#include <string_view>

namespace Auralin {

class Journal {
public:
    // The log at `Chemins::journal()`.
    Journal();
    explicit Journal(std::filesystem::path fichier, std::uintmax_t plafond = plafondJournal);

    void ecris(std::string_view message) noexcept;

private:
    FichierJournal fichier_;
};

} // namespace Auralin
