#pragma once
// A log file that stays private and bounded: its folder is made 0700 and the file 0600 (an older file's mode
// is brought back to 0600), it is only ever appended to, and once it reaches its size cap it becomes
// "<name>.1" (replacing the previous one) and a new file starts. So a log never holds more than twice its cap
// on disk, and a person reading it finds the latest records.
//
// With a target descriptor (standard error for the sender library's log), every file it opens is duplicated
// onto that descriptor instead of being kept apart: whoever writes to the descriptor writes to the file, and
// a rotation swaps the file under them in one dup2.
//
// No failure stops the program. When the file cannot be opened, writes do nothing (and a target descriptor is
// left as it was), and `refus` tells why, for the caller to say.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Auralin {

// The size past which each of the program's logs is rotated.
inline constexpr std::uintmax_t plafondJournal = 4 * 1024 * 1024;

class FichierJournal {
public:
    FichierJournal(std::filesystem::path chemin, std::uintmax_t plafond,
                   std::optional<int> descripteurCible = std::nullopt) noexcept;
    ~FichierJournal();
    FichierJournal(const FichierJournal&) = delete;
    FichierJournal& operator=(const FichierJournal&) = delete;

    bool ouvert() const noexcept { return descripteur_ >= 0; }
    const std::filesystem::path& chemin() const noexcept { return chemin_; }
    // Why the file could not be opened, after what that means for the log: `consequence` + " : " + the path +
    // " est un lien symbolique, qui n'est pas suivi", or + " ne s'ouvre pas (" + the system's words + ")";
    // none when it was.
    std::optional<std::string> refus(std::string_view consequence) const;
    // Whether the opening failed, decided once at construction, so safe to ask from any thread.
    bool refuse() const noexcept { return refus_.has_value(); }

    // Appends `texte` in one write, rotating first when it would take the file past its cap.
    void ajoute(std::string_view texte) noexcept;

    // Rotates when the file has reached its cap, for a file others write to (standard error): true when it
    // did.
    bool tourneSiPlein() noexcept;

private:
    // 0, or the errno of the failed open.
    int ouvre() noexcept;
    void tourne() noexcept;

    std::filesystem::path chemin_;
    std::uintmax_t plafond_;
    std::optional<int> cible_;
    int descripteur_ = -1;
    std::optional<std::string> refus_;
};

} // namespace Auralin
